// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// One alert as the list shows it: the row's auction number (which notification is whose), its title, the time
// left, the high bid, and how long until the auction ends (the notification is stale after that).
struct AlertNotice
{
    QString itemNumber;
    QString title;
    QString timeLeft;
    QString highBid;
    qint64 msToEnd = 0;
};

// Tells the user about an alert beyond the sound, for a user who is not looking at the window.
class Notifier
{
public:
    virtual ~Notifier() = default;
    // An alert was given for an auction; a row has at most one notice, a newer one takes the older one's place.
    virtual void AuctionAlert(const AlertNotice& notice) = 0;
    // The row's figures changed while its alert stands: its notice, while still shown, is replaced by one with the
    // new figures; a notice the user closed stays closed.
    virtual void AlertChanged(const AlertNotice& notice) { Q_UNUSED(notice) }
    // The row's auction ended or the row went: its notice, if any, is taken back.
    virtual void Withdraw(const QString& itemNumber) { Q_UNUSED(itemNumber) }
    // Every row went at once (another group, a cleared list).
    virtual void WithdrawAll() {}
    // Something the user must know that a window alone may not bring to them (a save that failed): a heading and
    // the text of the notice shown in the window.
    virtual void ProgramNotice(const QString& summary, const QString& text)
    {
        Q_UNUSED(summary);
        Q_UNUSED(text);
    }
};

// Desktop notifications through the freedesktop notification service on the session D-Bus. Without a bus
// or a service nothing is shown and nothing is reported: the sound still plays.
class DesktopNotifier : public QObject, public Notifier
{
    Q_OBJECT

public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    void AuctionAlert(const AlertNotice& notice) override;
    void AlertChanged(const AlertNotice& notice) override;
    void Withdraw(const QString& itemNumber) override;
    void WithdrawAll() override;
    void ProgramNotice(const QString& summary, const QString& text) override;

    // The desktop file name the notifications point at (and whose icon they show).
    static QString DesktopId();

    // Whether a call to the service still waits for its answer.
    bool Waiting() const { return m_waiting > 0; }
    // Whether the row's notification is on screen, as far as the service has told.
    bool Showing(const QString& itemNumber) const { return m_ids.contains(itemNumber); }

signals:
    // The user clicked one of our notifications.
    void Activated();

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    void Send(const QString& summary, QString body, const QString& key, int expiry);
    void Close(uint id);

    QSet<uint> m_shown;
    QSet<uint> m_clickedEarly;
    int m_waiting = 0;
    // The notification each row has on screen, by auction number.
    QHash<QString, uint> m_ids;
    // Rows whose notice is on its way; one withdrawn meanwhile is closed as soon as its id is known.
    QHash<QString, int> m_asked;
    QSet<QString> m_withdrawnEarly;
};

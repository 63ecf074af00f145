// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Tells the user about an alert beyond the sound, for a user who is not looking at the window.
class Notifier
{
public:
    virtual ~Notifier() = default;
    // An alert was given for an auction: its title, the time left and the high bid as the list shows them.
    virtual void AuctionAlert(const QString& title, const QString& timeLeft, const QString& highBid) = 0;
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

    void AuctionAlert(const QString& title, const QString& timeLeft, const QString& highBid) override;
    void ProgramNotice(const QString& summary, const QString& text) override;

    // The desktop file name the notifications point at (and whose icon they show).
    static QString DesktopId();

signals:
    // The user clicked one of our notifications.
    void Activated();

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    void Send(const QString& summary, QString body);

    QSet<uint> m_shown;
    QSet<uint> m_clickedEarly;
    int m_waiting = 0;
};

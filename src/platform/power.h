// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// Keeps the computer from sleeping or going idle while the program watches the end of an auction.
class SleepInhibitor
{
public:
    virtual ~SleepInhibitor() = default;
    // Asks for the inhibition with a reason the desktop may show. While it is held, or asked for, the same reason
    // changes nothing; another one is asked for anew, the one held given back once the new one holds.
    virtual void Hold(const QString& reason) = 0;
    // Gives it back; nothing when none is held.
    virtual void Release() = 0;
    // Held or asked for.
    virtual bool Holding() const = 0;
    // Gives it back before the process ends, waiting briefly for the desktop to take note.
    virtual void ReleaseBeforeExit() { Release(); }
};

// The inhibition through the desktop portal on the session bus (suspend and idle), or where the session has no
// portal that offers it, through logind on the system bus ("sleep:idle", blocking). Where neither answers, the
// program goes on and says so once in its log.
class DesktopSleepInhibitor : public QObject, public SleepInhibitor
{
    Q_OBJECT

public:
    explicit DesktopSleepInhibitor(QObject* parent = nullptr);
    ~DesktopSleepInhibitor() override;

    void Hold(const QString& reason) override;
    void Release() override;
    bool Holding() const override { return m_wanted; }
    void ReleaseBeforeExit() override;

    // Which way the last inhibition went: "portal", "logind", or empty.
    QString Way() const { return m_way; }

signals:
    // An inhibition was granted, or none could be had (way empty).
    void Answered(const QString& way);

private slots:
    // The portal's answer on a request object: 0 granted, anything else refused (or ended by the desktop).
    void OnPortalResponse(const QDBusMessage& message);

private:
    void AskPortal();
    void AskLogind();
    void GiveUp();
    void Granted(const QString& way, const QString& request, const QDBusUnixFileDescriptor& fd);
    void Drop(bool wait);
    void Listen(const QString& request, bool on);

    QString m_reason;
    bool m_wanted = false;
    bool m_asking = false;
    // The reason of the inhibition asked for last; when the answer comes for an older reason, it is asked anew.
    QString m_asked;
    bool m_toldUnavailable = false;
    QString m_way;
    // The portal's request object while it is held, logind's descriptor while that is.
    QString m_request;
    QDBusUnixFileDescriptor m_fd;
    // The request object of the portal call on its way, and whether the portal refused it already.
    QString m_pending;
    bool m_pendingRefused = false;
    int m_tokens = 0;
};

// Tells when the computer wakes from a sleep: logind's PrepareForSleep(false) on the system bus.
class ResumeWatch : public QObject
{
    Q_OBJECT

public:
    explicit ResumeWatch(QObject* parent = nullptr);
    // Whether the system bus was there to listen on.
    bool Listening() const { return m_listening; }

signals:
    void Resumed();

private slots:
    void OnPrepareForSleep(bool sleeping);

private:
    bool m_listening = false;
};

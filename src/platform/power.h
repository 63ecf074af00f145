// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// Keeps the computer from sleeping or going idle while the program watches the end of an auction.
class SleepInhibitor
{
public:
    virtual ~SleepInhibitor() = default;
    // Asks for the inhibition with a reason the desktop may show; while it is held, or asked for, nothing changes.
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

private:
    void AskPortal();
    void AskLogind();
    void GiveUp();
    void Drop(bool wait);

    QString m_reason;
    bool m_wanted = false;
    bool m_asking = false;
    bool m_toldUnavailable = false;
    QString m_way;
    // The portal's request object while it is held, logind's descriptor while that is.
    QString m_request;
    QDBusUnixFileDescriptor m_fd;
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

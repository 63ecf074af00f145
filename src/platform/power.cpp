// SPDX-License-Identifier: GPL-3.0-or-later
#include "power.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "platform/logging.h"

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString PortalRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// The portal's flags: 4 suspend, 8 idle.
constexpr uint SuspendAndIdle = 4 | 8;

} // namespace

DesktopSleepInhibitor::DesktopSleepInhibitor(QObject* parent)
    : QObject(parent)
{
}

DesktopSleepInhibitor::~DesktopSleepInhibitor()
{
    Drop(false);
}

void DesktopSleepInhibitor::Hold(const QString& reason)
{
    if (m_wanted)
        return;
    m_wanted = true;
    m_reason = reason;
    if (!m_asking)
        AskPortal();
}

void DesktopSleepInhibitor::Release()
{
    m_wanted = false;
    // An answer still on its way is given back when it comes.
    if (!m_asking)
        Drop(false);
}

void DesktopSleepInhibitor::ReleaseBeforeExit()
{
    m_wanted = false;
    Drop(true);
}

void DesktopSleepInhibitor::AskPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        AskLogind();
        return;
    }
    m_asking = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInhibit, QStringLiteral("Inhibit"));
    const QVariantMap options = {{QStringLiteral("reason"), m_reason}};
    call << QString() << SuspendAndIdle << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        finished->deleteLater();
        if (!reply.isValid()) {
            // No portal, or one without this interface: logind is the way left.
            qCDebug(lcPlatform) << "portal inhibit refused:" << reply.error().message();
            AskLogind();
            return;
        }
        m_asking = false;
        m_request = reply.value().path();
        m_way = QStringLiteral("portal");
        emit Answered(m_way);
        if (!m_wanted)
            Drop(false);
    });
}

void DesktopSleepInhibitor::AskLogind()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        GiveUp();
        return;
    }
    m_asking = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(LogindService, LogindPath, LogindManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Talvon") << m_reason << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        finished->deleteLater();
        if (!reply.isValid() || !reply.value().isValid()) {
            qCDebug(lcPlatform) << "logind inhibit refused:" << reply.error().message();
            GiveUp();
            return;
        }
        m_asking = false;
        m_fd = reply.value();
        m_way = QStringLiteral("logind");
        emit Answered(m_way);
        if (!m_wanted)
            Drop(false);
    });
}

void DesktopSleepInhibitor::GiveUp()
{
    m_asking = false;
    m_way.clear();
    if (!m_toldUnavailable) {
        m_toldUnavailable = true;
        qCInfo(lcPlatform) << "the computer may sleep during an alert: neither the desktop portal nor logind "
                              "grants an inhibition";
    }
    // Counted as held until released, so that it is asked again only at the next hold.
    emit Answered(QString());
}

void DesktopSleepInhibitor::Drop(bool wait)
{
    if (!m_request.isEmpty()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage call =
            QDBusMessage::createMethodCall(PortalService, m_request, PortalRequest, QStringLiteral("Close"));
        if (wait)
            bus.call(call, QDBus::Block, 1000);
        else
            bus.asyncCall(call);
        m_request.clear();
    }
    // The descriptor's last copy closes it, which ends logind's inhibition.
    m_fd = QDBusUnixFileDescriptor();
}

ResumeWatch::ResumeWatch(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    m_listening = bus.connect(LogindService, LogindPath, LogindManager, QStringLiteral("PrepareForSleep"), this,
                              SLOT(OnPrepareForSleep(bool)));
}

void ResumeWatch::OnPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit Resumed();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "power.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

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
    if (m_wanted && reason == m_reason)
        return;
    const bool renew = m_wanted;
    m_wanted = true;
    m_reason = reason;
    // An answer on its way is looked at when it comes.
    if (m_asking)
        return;
    // Where none could be had, none is asked for again until the next hold.
    if (renew && m_request.isEmpty() && !m_fd.isValid())
        return;
    AskPortal();
}

void DesktopSleepInhibitor::Release()
{
    m_wanted = false;
    // The one held goes now; an answer still on its way is given back when it comes.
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
    // The portal answers on a request object whose path follows from our name and a token of ours; listening
    // there before the call hears an answer that comes at once.
    const QString token = QStringLiteral("talvon%1").arg(++m_tokens);
    m_pending = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                    .arg(bus.baseService().mid(1).replace(u'.', u'_'), token);
    m_pendingRefused = false;
    m_asked = m_reason;
    Listen(m_pending, true);
    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInhibit, QStringLiteral("Inhibit"));
    const QVariantMap options = {{QStringLiteral("reason"), m_reason}, {QStringLiteral("handle_token"), token}};
    call << QString() << SuspendAndIdle << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        finished->deleteLater();
        const QString pending = std::exchange(m_pending, QString());
        if (!reply.isValid() || m_pendingRefused) {
            // No portal, one without this interface, or one that said no: logind is the way left.
            Listen(pending, false);
            qCDebug(lcPlatform) << "portal inhibit refused:"
                                << (m_pendingRefused ? QStringLiteral("denied") : reply.error().message());
            AskLogind();
            return;
        }
        // An older portal names a request object of its own.
        const QString request = reply.value().path();
        if (request != pending) {
            Listen(pending, false);
            Listen(request, true);
        }
        Granted(QStringLiteral("portal"), request, {});
    });
}

void DesktopSleepInhibitor::Listen(const QString& request, bool on)
{
    if (request.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (on)
        bus.connect(PortalService, request, PortalRequest, QStringLiteral("Response"), this,
                    SLOT(OnPortalResponse(QDBusMessage)));
    else
        bus.disconnect(PortalService, request, PortalRequest, QStringLiteral("Response"), this,
                       SLOT(OnPortalResponse(QDBusMessage)));
}

void DesktopSleepInhibitor::OnPortalResponse(const QDBusMessage& message)
{
    const uint response = message.arguments().value(0).toUInt();
    if (response == 0)
        return;
    const QString request = message.path();
    if (!m_pending.isEmpty() && request == m_pending) {
        m_pendingRefused = true;
        return;
    }
    if (request.isEmpty() || request != m_request)
        return;
    // The portal refused, or took back, the inhibition it held: its request object is gone, logind may still
    // grant one.
    qCDebug(lcPlatform) << "portal inhibit refused with response" << response;
    Listen(m_request, false);
    m_request.clear();
    m_way.clear();
    if (m_wanted && !m_asking)
        AskLogind();
}

void DesktopSleepInhibitor::Granted(const QString& way, const QString& request, const QDBusUnixFileDescriptor& fd)
{
    m_asking = false;
    // One held under an older reason goes only now that the new one holds, so that there is no gap.
    Drop(false);
    m_request = request;
    m_fd = fd;
    m_way = way;
    emit Answered(m_way);
    if (!m_wanted)
        Drop(false);
    else if (m_reason != m_asked)
        AskPortal();
}

void DesktopSleepInhibitor::AskLogind()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        GiveUp();
        return;
    }
    m_asking = true;
    m_asked = m_reason;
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
        Granted(QStringLiteral("logind"), QString(), reply.value());
    });
}

void DesktopSleepInhibitor::GiveUp()
{
    m_asking = false;
    if (!m_wanted)
        Drop(false);
    // One held under an older reason is kept; it still keeps the computer awake.
    if (!m_request.isEmpty() || m_fd.isValid())
        return;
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
        Listen(m_request, false);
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

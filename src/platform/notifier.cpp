// SPDX-License-Identifier: GPL-3.0-or-later
#include "notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(OnActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this, SLOT(OnClosed(uint, uint)));
}

QString DesktopNotifier::DesktopId()
{
    return QStringLiteral("org.talvon.Talvon");
}

void DesktopNotifier::AuctionAlert(const QString& title, const QString& timeLeft, const QString& highBid)
{
    Send(title, QStringLiteral("Time left: %1\nHigh bid: %2").arg(timeLeft, highBid));
}

void DesktopNotifier::ProgramNotice(const QString& summary, const QString& text)
{
    Send(summary, text);
}

void DesktopNotifier::Send(const QString& summary, QString body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // Servers may read the body as simple markup: "&" and "<" are escaped, ">" (as in ">>>") reads as itself.
    body.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
    const QVariantMap hints = {{QStringLiteral("desktop-entry"), DesktopId()},
                               {QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}};
    call << QStringLiteral("Talvon") << uint(0) << DesktopId() << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Show Talvon")} << hints << -1;
    // Asked without waiting: no service means an error reply that nobody needs to see.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    ++m_waiting;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        finished->deleteLater();
        --m_waiting;
        if (reply.isValid()) {
            m_shown.insert(reply.value());
            if (m_clickedEarly.remove(reply.value()))
                emit Activated();
        }
        if (m_waiting == 0)
            m_clickedEarly.clear();
    });
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action)
{
    if (action != u"default")
        return;
    if (m_shown.contains(id))
        emit Activated();
    else if (m_waiting > 0)
        m_clickedEarly.insert(id); // a click can be handled before the answer that names the notification
}

void DesktopNotifier::OnClosed(uint id, uint)
{
    m_shown.remove(id);
}

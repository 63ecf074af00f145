// SPDX-License-Identifier: GPL-3.0-or-later
#include "notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>
#include <limits>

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

void DesktopNotifier::AuctionAlert(const AlertNotice& notice)
{
    // The notice is stale once the auction has ended; 0 would mean "never", so a second is the least.
    const int expiry = static_cast<int>(std::clamp<qint64>(notice.msToEnd, 1000, std::numeric_limits<int>::max()));
    Send(notice.title, QStringLiteral("Time left: %1\nHigh bid: %2").arg(notice.timeLeft, notice.highBid),
         notice.itemNumber, expiry);
}

void DesktopNotifier::AlertChanged(const AlertNotice& notice)
{
    if (m_ids.contains(notice.itemNumber))
        AuctionAlert(notice);
}

void DesktopNotifier::ProgramNotice(const QString& summary, const QString& text)
{
    Send(summary, text, QString(), -1);
}

void DesktopNotifier::Send(const QString& summary, QString body, const QString& key, int expiry)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // Servers may read the body as simple markup: "&" and "<" are escaped, ">" (as in ">>>") reads as itself.
    body.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
    const QVariantMap hints = {{QStringLiteral("desktop-entry"), DesktopId()},
                               {QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}};
    // A row's notice replaces the row's earlier one; a program notice (no key) always stands on its own.
    const bool perRow = !key.isEmpty();
    if (perRow)
        m_withdrawnEarly.remove(key);
    call << QStringLiteral("Talvon") << (perRow ? m_ids.value(key, 0) : uint(0)) << DesktopId() << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Show Talvon")} << hints << expiry;
    // Asked without waiting: no service means an error reply that nobody needs to see.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    ++m_waiting;
    if (perRow)
        ++m_asked[key];
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key, perRow](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        finished->deleteLater();
        --m_waiting;
        if (perRow && --m_asked[key] <= 0)
            m_asked.remove(key);
        if (reply.isValid()) {
            const uint id = reply.value();
            m_shown.insert(id);
            if (perRow && m_withdrawnEarly.contains(key)) {
                if (!m_asked.contains(key))
                    m_withdrawnEarly.remove(key);
                Close(id);
            } else {
                if (perRow)
                    m_ids.insert(key, id);
                if (m_clickedEarly.remove(id))
                    emit Activated();
            }
        }
        if (m_waiting == 0)
            m_clickedEarly.clear();
    });
}

void DesktopNotifier::Withdraw(const QString& itemNumber)
{
    if (m_asked.contains(itemNumber))
        m_withdrawnEarly.insert(itemNumber);
    if (const auto id = m_ids.find(itemNumber); id != m_ids.end()) {
        Close(id.value());
        m_ids.erase(id);
    }
}

void DesktopNotifier::WithdrawAll()
{
    for (auto it = m_asked.cbegin(); it != m_asked.cend(); ++it)
        m_withdrawnEarly.insert(it.key());
    for (const uint id : std::as_const(m_ids))
        Close(id);
    m_ids.clear();
}

void DesktopNotifier::Close(uint id)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification"));
    call << id;
    // Not waited for: a notification already gone answers with an error nobody needs.
    bus.asyncCall(call);
    m_shown.remove(id);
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
    // A closed notification is not replaced: the row's next notice is a new one.
    for (auto it = m_ids.begin(); it != m_ids.end(); ++it) {
        if (it.value() == id) {
            m_ids.erase(it);
            break;
        }
    }
}

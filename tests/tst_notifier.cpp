// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop notifier on a private session bus: nothing happens without a notification service; with one,
// the alert arrives as the freedesktop call describes it, and only a click on our own notification counts; a row
// has one notification at a time, replaced by its next, expiring at the auction's end and taken back with it.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "platform/notifier.h"
#include "sessionbus.h"

using namespace Qt::StringLiterals;

namespace {

const QString ServiceName = u"org.freedesktop.Notifications"_s;
const QString ServicePath = u"/org/freedesktop/Notifications"_s;

// A notification service of our own: records each call and answers with the next id.
class FakeService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint replaces = 0;
        int expiry = 0;
    };
    QList<Call> calls;
    QList<uint> closed;
    // What the user sees: the ids of the notifications on screen.
    QSet<uint> open;
    QDBusConnection* bus = nullptr;
    uint nextId = 41;
    // Set: the user clicks the notification before the service has answered the call that shows it.
    QDBusConnection* clickAtOnce = nullptr;

    void Invoke(QDBusConnection& bus, uint id, const QString& action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(ServicePath, ServiceName, u"ActionInvoked"_s);
        signal << id << action;
        bus.send(signal);
    }

public slots:
    uint Notify(const QString& appName, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int expiry)
    {
        calls.append({appName, icon, summary, body, actions, hints, replaces, expiry});
        // A notification still open is replaced in place and keeps its id.
        if (replaces != 0 && open.contains(replaces))
            return replaces;
        ++nextId;
        open.insert(nextId);
        if (clickAtOnce)
            Invoke(*clickAtOnce, nextId, u"default"_s);
        return nextId;
    }
    void CloseNotification(uint id)
    {
        closed.append(id);
        if (open.remove(id) && bus) {
            QDBusMessage signal = QDBusMessage::createSignal(ServicePath, ServiceName, u"NotificationClosed"_s);
            signal << id << uint(3);
            bus->send(signal);
        }
    }
};

} // namespace

class TestNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutAServiceNothingHappens();
    void alertReachesTheService();
    void oneNoticePerRow();
    void noticeFollowsTheFigures();

private:
    std::unique_ptr<SessionBus> m_bus;
};

void TestNotifier::initTestCase()
{
    // The notifier uses the session bus; this one is private to the test and has no services at first.
    m_bus = std::make_unique<SessionBus>();
    QVERIFY2(m_bus->Use(), "dbus-daemon did not start");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestNotifier::cleanupTestCase()
{
    m_bus.reset();
}

void TestNotifier::withoutAServiceNothingHappens()
{
    DesktopNotifier notifier;
    QSignalSpy activated(&notifier, &DesktopNotifier::Activated);
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    notifier.AuctionAlert({u"110000000001"_s, u"Brass bell"_s, u">>>  04 mins, 10 secs"_s, u"$12.50"_s, 250000});
    QTRY_VERIFY(!notifier.Waiting()); // the bus's error answer arrives and is let go
    QCOMPARE(activated.size(), 0);
}

void TestNotifier::alertReachesTheService()
{
    QDBusConnection serviceBus =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), u"service"_s);
    FakeService service;
    QVERIFY(serviceBus.registerObject(ServicePath, &service, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(ServiceName));
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName));

    DesktopNotifier notifier;
    QSignalSpy activated(&notifier, &DesktopNotifier::Activated);
    notifier.AuctionAlert({u"110000000002"_s, u"Tools & <spares>"_s, u">>>  04 mins, 10 secs"_s, u"$12.50"_s, 250000});
    QTRY_COMPARE(service.calls.size(), 1);
    const FakeService::Call& call = service.calls.first();
    QCOMPARE(call.appName, u"Talvon"_s);
    QCOMPARE(call.icon, u"org.talvon.Talvon"_s);
    QCOMPARE(call.summary, u"Tools & <spares>"_s); // the summary is plain text
    QCOMPARE(call.body, u"Time left: >>>  04 mins, 10 secs\nHigh bid: $12.50"_s);
    QCOMPARE(call.actions.value(0), u"default"_s);
    QCOMPARE(call.hints.value(u"desktop-entry"_s).toString(), u"org.talvon.Talvon"_s);

    // Another program's notification, then ours: only ours brings Talvon to the front.
    QTRY_VERIFY(notifier.Showing(u"110000000002"_s));
    service.Invoke(serviceBus, 7, u"default"_s);
    service.Invoke(serviceBus, 42, u"default"_s);
    QTRY_COMPARE(activated.size(), 1);
    QTest::qWait(100);
    QCOMPARE(activated.size(), 1);

    // A click that arrives before the answer naming the notification still counts, once.
    service.clickAtOnce = &serviceBus;
    notifier.AuctionAlert({u"110000000003"_s, u"Tin soldier"_s, u"ENDED"_s, u"$3.00"_s, 0});
    QTRY_COMPARE(activated.size(), 2);
    QTest::qWait(100);
    QCOMPARE(activated.size(), 2);

    // A notice of the program's own: its heading, and its text with the markup characters escaped.
    service.clickAtOnce = nullptr;
    notifier.ProgramNotice(u"List not saved"_s, u"Reason: <disk full> & more"_s);
    QTRY_COMPARE(service.calls.size(), 3);
    QCOMPARE(service.calls.last().summary, u"List not saved"_s);
    QCOMPARE(service.calls.last().body, u"Reason: &lt;disk full> &amp; more"_s);

    serviceBus.unregisterService(ServiceName);
    QDBusConnection::disconnectFromBus(u"service"_s);
}

void TestNotifier::oneNoticePerRow()
{
    QDBusConnection serviceBus =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), u"service"_s);
    FakeService service;
    service.bus = &serviceBus;
    QVERIFY(serviceBus.registerObject(ServicePath, &service, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(ServiceName));
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName));

    DesktopNotifier notifier;
    // Two rows: each its own notification, expiring when its auction ends.
    notifier.AuctionAlert({u"110000000011"_s, u"Globe"_s, u">>>  04 mins, 10 secs"_s, u"$5.00"_s, 250000});
    notifier.AuctionAlert({u"110000000012"_s, u"Lamp"_s, u">>>  02 mins, 00 secs"_s, u"$9.00"_s, 120000});
    QTRY_COMPARE(service.calls.size(), 2);
    QCOMPARE(service.calls.at(0).replaces, 0u);
    QCOMPARE(service.calls.at(0).expiry, 250000);
    QCOMPARE(service.calls.at(1).expiry, 120000);
    QTRY_COMPARE(service.open.size(), 2);
    QTRY_VERIFY(notifier.Showing(u"110000000011"_s) && notifier.Showing(u"110000000012"_s));
    const uint globe = service.nextId - 1;
    const uint lamp = service.nextId;

    // The globe's second notice takes the place of its first; a notice for an auction at its end still expires.
    notifier.AuctionAlert({u"110000000011"_s, u"Globe"_s, u">>>  00 mins, 10 secs"_s, u"$7.50"_s, -3000});
    QTRY_COMPARE(service.calls.size(), 3);
    QCOMPARE(service.calls.at(2).replaces, globe);
    QVERIFY(service.calls.at(2).expiry > 0);
    QCOMPARE(service.open, (QSet<uint>{globe, lamp}));

    // The lamp's row goes: its notification is closed, the globe's stays; a row without one closes nothing.
    notifier.Withdraw(u"110000000012"_s);
    notifier.Withdraw(u"110000000099"_s);
    QTRY_COMPARE(service.closed, QList<uint>{lamp});
    QCOMPARE(service.open, QSet<uint>{globe});

    // Closed on the desktop, the globe's next notice is a new one; withdrawn before its id arrives, it is
    // closed as soon as it does.
    service.CloseNotification(globe);
    QTRY_VERIFY(!notifier.Showing(u"110000000011"_s)); // the notifier hears of it
    notifier.AuctionAlert({u"110000000011"_s, u"Globe"_s, u"ENDED"_s, u"$7.50"_s, 1000});
    notifier.Withdraw(u"110000000011"_s);
    QTRY_COMPARE(service.calls.size(), 4);
    QCOMPARE(service.calls.at(3).replaces, 0u);
    QTRY_VERIFY(service.open.isEmpty());

    // Another group: every notice goes.
    notifier.AuctionAlert({u"110000000013"_s, u"Bell"_s, u">>>  01 mins, 00 secs"_s, u"$1.00"_s, 60000});
    notifier.AuctionAlert({u"110000000014"_s, u"Chest"_s, u">>>  01 mins, 30 secs"_s, u"$2.00"_s, 90000});
    QTRY_COMPARE(service.open.size(), 2);
    QTRY_VERIFY(notifier.Showing(u"110000000013"_s) && notifier.Showing(u"110000000014"_s));
    notifier.WithdrawAll();
    QTRY_VERIFY(service.open.isEmpty());

    serviceBus.unregisterService(ServiceName);
    QDBusConnection::disconnectFromBus(u"service"_s);
}

void TestNotifier::noticeFollowsTheFigures()
{
    QDBusConnection serviceBus =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), u"service"_s);
    FakeService service;
    service.bus = &serviceBus;
    QVERIFY(serviceBus.registerObject(ServicePath, &service, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(ServiceName));
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName));

    DesktopNotifier notifier;
    // Without a notice of the row's own, a change of its figures shows nothing.
    notifier.AlertChanged({u"110000000021"_s, u"Clock"_s, u">>>  08 mins, 00 secs"_s, u"$459.99"_s, 480000});
    notifier.AuctionAlert({u"110000000022"_s, u"Mirror"_s, u">>>  09 mins, 00 secs"_s, u"$459.99"_s, 540000});
    QTRY_COMPARE(service.calls.size(), 1);
    QTRY_VERIFY(notifier.Showing(u"110000000022"_s));
    const uint mirror = service.nextId;

    // The row climbs: the notice on screen is replaced in place with the new high bid.
    notifier.AlertChanged({u"110000000022"_s, u"Mirror"_s, u">>>  06 mins, 00 secs"_s, u"$528.24"_s, 360000});
    QTRY_COMPARE(service.calls.size(), 2);
    QCOMPARE(service.calls.at(1).replaces, mirror);
    QCOMPARE(service.calls.at(1).body, u"Time left: >>>  06 mins, 00 secs\nHigh bid: $528.24"_s);
    QCOMPARE(service.open, QSet<uint>{mirror});

    // Closed by the user, it stays closed however the row goes on.
    service.CloseNotification(mirror);
    QTRY_VERIFY(!notifier.Showing(u"110000000022"_s));
    notifier.AlertChanged({u"110000000022"_s, u"Mirror"_s, u">>>  03 mins, 00 secs"_s, u"$601.00"_s, 180000});
    QTest::qWait(200);
    QCOMPARE(service.calls.size(), 2);

    serviceBus.unregisterService(ServiceName);
    QDBusConnection::disconnectFromBus(u"service"_s);
}

QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"

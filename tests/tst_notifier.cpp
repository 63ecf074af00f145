// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop notifier on a private session bus: nothing happens without a notification service; with one,
// the alert arrives as the freedesktop call describes it, and only a click on our own notification counts.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/notifier.h"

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
    };
    QList<Call> calls;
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
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        calls.append({appName, icon, summary, body, actions, hints});
        ++nextId;
        if (clickAtOnce)
            Invoke(*clickAtOnce, nextId, u"default"_s);
        return nextId;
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

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
};

void TestNotifier::initTestCase()
{
    // The notifier uses the session bus; this one is private to the test and has no services at first.
    m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s,
                                   u"--address=unix:path="_s + m_dir.path() + u"/bus"_s});
    QVERIFY2(m_bus.waitForStarted(10000), "dbus-daemon did not start");
    while (!m_bus.canReadLine() && m_bus.waitForReadyRead(10000)) {
    }
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestNotifier::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished(5000);
}

void TestNotifier::withoutAServiceNothingHappens()
{
    DesktopNotifier notifier;
    QSignalSpy activated(&notifier, &DesktopNotifier::Activated);
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    notifier.AuctionAlert(u"Brass bell"_s, u">>>  04 mins, 10 secs"_s, u"$12.50"_s);
    QTest::qWait(200); // the bus's error answer arrives and is let go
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
    notifier.AuctionAlert(u"Tools & <spares>"_s, u">>>  04 mins, 10 secs"_s, u"$12.50"_s);
    QTRY_COMPARE(service.calls.size(), 1);
    const FakeService::Call& call = service.calls.first();
    QCOMPARE(call.appName, u"Talvon"_s);
    QCOMPARE(call.icon, u"org.talvon.Talvon"_s);
    QCOMPARE(call.summary, u"Tools & <spares>"_s); // the summary is plain text
    QCOMPARE(call.body, u"Time left: >>>  04 mins, 10 secs\nHigh bid: $12.50"_s);
    QCOMPARE(call.actions.value(0), u"default"_s);
    QCOMPARE(call.hints.value(u"desktop-entry"_s).toString(), u"org.talvon.Talvon"_s);

    // Another program's notification, then ours: only ours brings Talvon to the front.
    QTest::qWait(100); // the notifier has the id of its notification
    service.Invoke(serviceBus, 7, u"default"_s);
    service.Invoke(serviceBus, 42, u"default"_s);
    QTRY_COMPARE(activated.size(), 1);
    QTest::qWait(100);
    QCOMPARE(activated.size(), 1);

    // A click that arrives before the answer naming the notification still counts, once.
    service.clickAtOnce = &serviceBus;
    notifier.AuctionAlert(u"Tin soldier"_s, u"ENDED"_s, u"$3.00"_s);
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

QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"

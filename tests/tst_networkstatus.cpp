// SPDX-License-Identifier: GPL-3.0-or-later
// Whether there is a network, read from the kernel's routing table: each case runs in a network namespace of its
// own, shaped with iproute2 as a network manager or a VPN would shape it.
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <unistd.h>

#include "platform/networkstatus.h"

using namespace Qt::StringLiterals;

namespace {

// Runs `ip` with the words of `command`; the error text, empty when it worked.
QString Ip(const QString& command)
{
    QProcess ip;
    ip.start(u"ip"_s, command.split(u' '));
    if (!ip.waitForFinished(10000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        return u"ip "_s + command + u": "_s + QString::fromLocal8Bit(ip.readAllStandardError()) + ip.errorString();
    return {};
}

} // namespace

class TestNetworkStatus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void routesThatCount_data();
    void routesThatCount();
    void followsChanges();
};

void TestNetworkStatus::init()
{
    if (::geteuid() != 0)
        QSKIP("a network namespace of the test's own needs root");
    // A namespace of its own for each case: only a loopback link, down, and no route.
    QVERIFY2(::unshare(CLONE_NEWNET) == 0, strerror(errno));
}

void TestNetworkStatus::routesThatCount_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("online");
    QTest::newRow("loopback only") << QStringList{} << false;
    QTest::newRow("IPv4 default") << QStringList{u"link set lo up"_s, u"route add default dev lo"_s} << true;
    QTest::newRow("IPv6 default") << QStringList{u"link set lo up"_s, u"-6 route add default dev lo"_s} << true;
    QTest::newRow("default in a VPN's own table")
        << QStringList{u"link set lo up"_s, u"route add default dev lo table 51820"_s} << true;
    QTest::newRow("unreachable default") << QStringList{u"route add unreachable default"_s} << false;
    QTest::newRow("no default") << QStringList{u"link set lo up"_s, u"route add 10.0.0.0/8 dev lo"_s} << false;
    QTest::newRow("default on a link without carrier")
        << QStringList{u"link add tv0 type veth peer name tv1"_s, u"link set tv0 up"_s, u"route add default dev tv0"_s}
        << false;
}

void TestNetworkStatus::routesThatCount()
{
    QFETCH(QStringList, commands);
    QFETCH(bool, online);
    for (const QString& command : commands) {
        const QString failure = Ip(command);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    const NetworkStatus status;
    QCOMPARE(status.Online(), online);
}

void TestNetworkStatus::followsChanges()
{
    NetworkStatus status;
    QSignalSpy changes(&status, &NetworkStatus::OnlineChanged);
    QVERIFY(!status.Online());

    QCOMPARE(Ip(u"link set lo up"_s), QString());
    QCOMPARE(Ip(u"route add default dev lo"_s), QString());
    QTRY_VERIFY_WITH_TIMEOUT(status.Online(), 5000);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), true);

    QCOMPARE(Ip(u"route del default dev lo"_s), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!status.Online(), 5000);
    QCOMPARE(changes.size(), 2);

    // A default route whose link has no carrier yet: it counts once the cable is in, which the kernel tells as a
    // change of the link, not of the route (without IPv6, whose link-local routes would also come and tell it).
    for (const char* setting : {"all", "default"}) {
        QFile file(u"/proc/sys/net/ipv6/conf/%1/disable_ipv6"_s.arg(QLatin1String(setting)));
        QVERIFY2(file.open(QIODevice::WriteOnly) && file.write("1") == 1, qPrintable(file.errorString()));
    }
    QCOMPARE(Ip(u"link add tv0 type veth peer name tv1"_s), QString());
    QCOMPARE(Ip(u"link set tv0 up"_s), QString());
    QCOMPARE(Ip(u"route add default dev tv0"_s), QString());
    // The kernel has told of the new route by now; it is read before the cable comes.
    QCoreApplication::processEvents();
    QVERIFY(!status.Online());
    QCOMPARE(Ip(u"link set tv1 up"_s), QString());
    QTRY_VERIFY_WITH_TIMEOUT(status.Online(), 5000);
    QCOMPARE(changes.size(), 3);
}

QTEST_GUILESS_MAIN(TestNetworkStatus)
#include "tst_networkstatus.moc"

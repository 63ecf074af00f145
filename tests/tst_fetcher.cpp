// SPDX-License-Identifier: GPL-3.0-or-later
// The page fetcher against the local auction site: error statuses, the whole-transfer deadline, a caller held up
// by work nested in its wait, the system proxy, and pages read ahead for a pass.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "auctionsite.h"
#include "platform/fetcher.h"

using namespace Qt::StringLiterals;
using auctionsite::FaultMode;

namespace {

// A forward proxy that answers every request itself and remembers the request lines it was sent.
class TinyProxy : public QTcpServer
{
public:
    TinyProxy()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    requestLines.append(QString::fromLatin1(request.left(request.indexOf("\r\n"))));
                    const QByteArray body = "<html><body>communityitem, by way of the proxy</body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QStringList requestLines;
};

const QString ItemPath = u"/ws/eBayISAPI.dll?ViewItem&item=110000000001"_s;

} // namespace

class TestFetcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void errorStatusKeepsBody();
    void deadline_data();
    void deadline();
    void freeOnceTransferEnds();
    void systemProxy();
    void readAheadBelongsToItsPass();
    void readAheadCancelledLeavesNothing();

private:
    std::unique_ptr<auctionsite::AuctionSite> m_site;
    QString Address(const QString& path) const { return m_site->baseUrl().toString() + path; }
};

void TestFetcher::init()
{
    m_site = std::make_unique<auctionsite::AuctionSite>();
    QVERIFY(m_site->listen(0));
}

void TestFetcher::errorStatusKeepsBody()
{
    PageFetcher fetcher;
    m_site->setFault(FaultMode::NotFound);
    const QString page = fetcher.FetchPage(Address(ItemPath));
    QCOMPARE(fetcher.LastResult(), PageFetcher::Result::HttpError);
    QVERIFY(page.contains(u"Invalid Item"_s));
    QVERIFY(page.contains(u"communityitem"_s));
}

void TestFetcher::deadline_data()
{
    QTest::addColumn<int>("trickleMs");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<bool>("read");
    // Bytes keep coming, so the pause timeout never fires; only the deadline ends the transfer.
    QTest::newRow("trickle outlasts the deadline") << 4000 << 300 << false;
    QTest::newRow("trickle within the deadline") << 200 << 5000 << true;
}

void TestFetcher::deadline()
{
    QFETCH(int, trickleMs);
    QFETCH(int, deadlineMs);
    QFETCH(bool, read);
    m_site->setFault(FaultMode::SlowTrickle);
    m_site->setDelayMs(trickleMs);
    PageFetcher fetcher;
    fetcher.SetDeadlineMs(deadlineMs);
    const QString page = fetcher.FetchPage(Address(u"/"_s));
    QCOMPARE(fetcher.LastResult(), read ? PageFetcher::Result::Ok : PageFetcher::Result::TimedOut);
    QCOMPARE(page.isEmpty(), !read);
    QVERIFY(!fetcher.StillExecuting());
}

void TestFetcher::freeOnceTransferEnds()
{
    // Work that runs inside the fetch's wait and stays there (a nested pass, a modal box) must not keep the
    // fetcher marked busy after the transfer is over.
    PageFetcher fetcher;
    m_site->setPathFault(u"/talvon/update.htm"_s, FaultMode::Slow);
    m_site->setDelayMs(100);
    bool freed = false;
    QString nestedPage;
    QTimer::singleShot(10, this, [&] {
        QVERIFY(fetcher.StillExecuting());
        freed = QTest::qWaitFor([&] { return !fetcher.StillExecuting(); }, 5000);
        nestedPage = fetcher.FetchPage(Address(u"/talvon/download.htm"_s));
    });
    const QString outer = fetcher.FetchPage(Address(u"/talvon/update.htm"_s));
    QVERIFY(freed);
    QVERIFY(!nestedPage.isEmpty());
    QVERIFY(!outer.isEmpty());
    QVERIFY(!fetcher.StillExecuting());
}

void TestFetcher::systemProxy()
{
    TinyProxy proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    const QByteArray oldProxy = qgetenv("http_proxy");
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.serverPort()));
    const auto restore = qScopeGuard([&] {
        if (oldProxy.isEmpty())
            qunsetenv("http_proxy");
        else
            qputenv("http_proxy", oldProxy);
    });

    PageFetcher fetcher;
    // A name that only the proxy can answer for: reaching a page at all shows the request went through it.
    const QString page = fetcher.FetchPage(u"http://auctions.proxy-test.invalid"_s + ItemPath);
    QCOMPARE(page, u"<html><body>communityitem, by way of the proxy</body></html>"_s);
    QCOMPARE(proxy.requestLines, QStringList{u"GET http://auctions.proxy-test.invalid"_s + ItemPath + u" HTTP/1.1"_s});

    // This machine's own addresses go direct, as the local site's tests need.
    proxy.requestLines.clear();
    m_site->resetRequestCounts();
    QVERIFY(!fetcher.FetchPage(Address(ItemPath)).isEmpty());
    QCOMPARE(m_site->requestCount(ItemPath), 1);
    QVERIFY(proxy.requestLines.isEmpty());
}

void TestFetcher::readAheadBelongsToItsPass()
{
    const QString a = Address(ItemPath);
    const QString b = Address(u"/ws/eBayISAPI.dll?ViewItem&item=110000000002"_s);
    const QString c = Address(u"/ws/eBayISAPI.dll?ViewItem&item=110000000003"_s);
    PageFetcher fetcher;
    ReadAhead ahead(fetcher, 4);
    ahead.Announce({a, b, c});
    QTRY_VERIFY(ahead.Arrived(a) && ahead.Arrived(b) && ahead.Arrived(c));
    QVERIFY(!fetcher.StillExecuting());

    // A caller outside the pass fetches for itself.
    QVERIFY(fetcher.FetchPage(a).contains(u"110000000001"_s));
    QCOMPARE(m_site->requestCount(ItemPath), 2);
    // The pass takes its page without asking the site again, whatever it announces after.
    QVERIFY(fetcher.FetchPage(b, &ahead).contains(u"110000000002"_s));
    QCOMPARE(fetcher.LastResult(), PageFetcher::Result::Ok);
    ahead.Announce({b, c});
    QVERIFY(fetcher.FetchPage(b, &ahead).contains(u"110000000002"_s));
    QCOMPARE(m_site->requestCount(u"/ws/eBayISAPI.dll?ViewItem&item=110000000002"_s), 2);

    // A page kept longer than its lifetime is fetched anew.
    fetcher.SetReadAheadLifetimeMs(0);
    ReadAhead later(fetcher, 4);
    later.Announce({c});
    QTRY_VERIFY(later.Arrived(c));
    QVERIFY(fetcher.FetchPage(c, &later).contains(u"110000000003"_s));
    QCOMPARE(m_site->requestCount(u"/ws/eBayISAPI.dll?ViewItem&item=110000000003"_s), 3);
}

void TestFetcher::readAheadCancelledLeavesNothing()
{
    m_site->setFault(FaultMode::Hang);
    PageFetcher fetcher;
    QStringList addresses;
    for (int i = 1; i <= 6; ++i)
        addresses.append(Address(u"/ws/eBayISAPI.dll?ViewItem&item=11000000000"_s + QString::number(i)));
    {
        ReadAhead ahead(fetcher, 3);
        ahead.Announce(addresses);
        QTRY_COMPARE(m_site->connectionsNow(), 3);
        // Rows that went are dropped from the read-ahead, and the next ones take their place.
        ahead.Announce(addresses.mid(2));
        QTRY_COMPARE(m_site->requestCount(u"/ws/eBayISAPI.dll"_s), 5);
        QCOMPARE(m_site->requestCount(addresses.at(2).mid(Address(QString()).size())), 1);
        QTRY_COMPARE(m_site->connectionsNow(), 3);
    }
    // The pass ended: its transfers are gone from the site, and the fetcher is free.
    QTRY_COMPARE(m_site->connectionsNow(), 0);
    QVERIFY(!fetcher.StillExecuting());
    m_site->clearFaults();
    QVERIFY(fetcher.FetchPage(addresses.first()).contains(u"110000000001"_s));
}

QTEST_MAIN(TestFetcher)
#include "tst_fetcher.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// What the user is told when the site cannot be reached, or answers with pages that are not item pages or with
// "Invalid Item": against the local auction site over TLS and plain HTTP, a proxy of the test's own, closed ports
// and names that do not resolve, with the tick driven by hand.
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "core/commands/optionssave.h"
#include "core/monitor/clocksync.h"
#include "core/monitor/cycle.h"
#include "core/monitor/itemupdate.h"
#include "core/monitor/reach.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/settings.h"
#include "logcapture.h"
#include "platform/notifier.h"
#include "siteharness.h"
#include "tlscerts.h"

using namespace Qt::StringLiterals;
using Col = WatchListModel::Column;

namespace {

// Keeps the program's notices instead of showing them.
class RecordingNotifier : public Notifier
{
public:
    void AuctionAlert(const AlertNotice&) override {}
    void ProgramNotice(const QString& summary, const QString&) override { summaries.append(summary); }
    QStringList summaries;
};

// A proxy on 127.0.0.1: while failing it answers every request with "502 Bad Gateway", as a proxy that cannot
// reach the site does; otherwise it passes each connection on to the local site, whatever host was asked for.
class TinyProxy : public QObject
{
public:
    explicit TinyProxy(quint16 sitePort)
        : m_sitePort(sitePort)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                Serve(client);
        });
    }
    quint16 Port() const { return m_server.serverPort(); }
    bool failing = true;

private:
    void Serve(QTcpSocket* client)
    {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        if (failing) {
            connect(client, &QTcpSocket::readyRead, client, [client] {
                client->readAll();
                client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/plain\r\nContent-Length: 11\r\n"
                              "Connection: close\r\n\r\nBad Gateway");
                client->disconnectFromHost();
            });
            return;
        }
        auto* upstream = new QTcpSocket(client);
        upstream->connectToHost(QHostAddress::LocalHost, m_sitePort);
        const auto pass = [client, upstream] { upstream->write(client->readAll()); };
        connect(client, &QTcpSocket::readyRead, upstream, pass);
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        if (client->bytesAvailable() > 0)
            pass();
    }

    QTcpServer m_server;
    quint16 m_sitePort;
};

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

QStringList LogLines(SiteHarness& h, const QString& containing)
{
    QStringList out;
    const QString log = QString::fromUtf8(TestProfile::ReadFile(h.Data(u"ErrorLog.txt"_s)));
    for (const QString& line : log.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
        if (line.contains(containing))
            out.append(line);
    }
    return out;
}

void PointItemsAt(SiteHarness& h, const QString& base)
{
    h.settings.Write(AppTavo, SectionHosts, u"ITEM_US"_s, base);
}

// The site over TLS with a certificate of the kind for the names, on the harness's clock with its auctions,
// listening on `port` (0: any). An empty text, or what failed.
QString ServeTls(auctionsite::AuctionSite& site, TestCertificates& certs, SiteHarness& h, TestCertificates::Kind kind,
                 const QString& altNames, quint16 port = 0)
{
    static int made = 0;
    const auto files = certs.Make(u"site"_s + QString::number(++made), altNames, kind);
    if (!files)
        return certs.Error();
    QString error;
    if (!site.setTls(files->certificate, files->key, &error))
        return error;
    site.setNow([&h] { return h.siteNow; });
    site.setAuctions(h.site.auctions());
    return site.listen(port) ? QString() : u"cannot listen"_s;
}

// One tick, five seconds on.
void TickOn(SiteHarness& h)
{
    h.Advance(5);
    Tick(h.ctx());
}

} // namespace

class TestReach : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reachFailures_data();
    void reachFailures();
    void deadSiteToldOnce();
    void missedPassRunsWhenReached();
    void countryChangeDropsOtherSite();
    void strayPages_data();
    void strayPages();
    void unknownNumbersNamedOnce();
    void passWhileClockSyncWaits();
    void offlineFetchesNothing();
    void networkBackDuringPass();
    void clockAndVersionPagesOverTls_data();
    void clockAndVersionPagesOverTls();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestCertificates> m_certs;
};

void TestReach::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_certs = std::make_unique<TestCertificates>(m_folder.path());
    QVERIFY2(m_certs->Ok(), qPrintable(m_certs->Error()));
    QVERIFY(!m_certs->Authority().isEmpty());
}

enum class Case {
    Trusted,
    HttpToHttps,
    HttpToSelfSigned,
    HttpBackRedirecting,
    SelfSigned,
    OtherName,
    Expired,
    NotYetValid,
    TlsToPlain,
    HttpsToHttp,
    Refused,
    NoSuchName,
    Proxy,
    ProxyTls,
    Hang,
    Reset,
    ErrorStatus
};

void TestReach::reachFailures_data()
{
    QTest::addColumn<Case>("which");
    QTest::addColumn<QString>("status");
    QTest::newRow("trusted TLS") << Case::Trusted << QString();
    QTest::newRow("http redirected to https") << Case::HttpToHttps << QString();
    QTest::newRow("http redirected to a self-signed https")
        << Case::HttpToSelfSigned << u"!Cannot reach 127.0.0.1: its certificate is not trusted"_s;
    QTest::newRow("http back, redirecting to https")
        << Case::HttpBackRedirecting << u"!Cannot reach 127.0.0.1: the connection is refused"_s;
    QTest::newRow("self-signed") << Case::SelfSigned << u"!Cannot reach 127.0.0.1: its certificate is not trusted"_s;
    QTest::newRow("another name") << Case::OtherName
                                  << u"!Cannot reach 127.0.0.1: its certificate is for another name"_s;
    QTest::newRow("expired") << Case::Expired << u"!Cannot reach 127.0.0.1: its certificate has expired"_s;
    QTest::newRow("not valid yet") << Case::NotYetValid
                                   << u"!Cannot reach 127.0.0.1: its certificate is not valid yet (check the "
                                      "computer's clock)"_s;
    QTest::newRow("https to a plain site")
        << Case::TlsToPlain << u"!Cannot reach 127.0.0.1: the secure connection fails"_s;
    QTest::newRow("https redirected to http")
        << Case::HttpsToHttp << u"!Cannot reach 127.0.0.1: it redirects to an address that is not encrypted"_s;
    QTest::newRow("reset") << Case::Reset << u"!Cannot reach 127.0.0.1: the connection is reset"_s;
    QTest::newRow("refused") << Case::Refused << u"!Cannot reach 127.0.0.1: the connection is refused"_s;
    QTest::newRow("no such name") << Case::NoSuchName << u"!Cannot reach auction.invalid: its name is not found"_s;
    QTest::newRow("proxy answers 502") << Case::Proxy
                                       << u"!Cannot reach auction.invalid: the proxy server cannot connect to it"_s;
    QTest::newRow("proxy refuses https") << Case::ProxyTls
                                         << u"!Cannot reach auction.invalid: the proxy server cannot connect to it"_s;
    QTest::newRow("hangs") << Case::Hang << u"!Cannot reach 127.0.0.1: it does not answer in time"_s;
    QTest::newRow("error status") << Case::ErrorStatus
                                  << u"!Cannot reach 127.0.0.1: the site answers 500 Internal Server Error"_s;
}

void TestReach::reachFailures()
{
    QFETCH(Case, which);
    QFETCH(QString, status);
    SiteHarness h;
    RecordingNotifier notifier;
    h.ctx().notifier = &notifier;
    const qint64 number = 110000000501;
    h.AddAuction(number, 3600 * 4, 3, false, u"Brass lamp"_s);
    h.fetcher.AddCaCertificates(m_certs->Authority());
    if (which == Case::Hang) {
        h.fetcher.SetTimeoutMs(400);
        h.fetcher.SetDeadlineMs(400);
    }

    const auto serve = [&](auctionsite::AuctionSite& site, TestCertificates::Kind kind, const QString& altNames,
                           quint16 port = 0) {
        const QString error = ServeTls(site, *m_certs, h, kind, altNames, port);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    };
    auto secure = std::make_unique<auctionsite::AuctionSite>();
    auctionsite::AuctionSite plain;
    std::unique_ptr<TinyProxy> proxy;
    quint16 port = 0;
    switch (which) {
    case Case::Trusted:
    case Case::HttpToHttps:
    case Case::HttpBackRedirecting:
    case Case::HttpsToHttp:
        serve(*secure, TestCertificates::Kind::Signed, u"IP:127.0.0.1"_s);
        break;
    case Case::SelfSigned:
    case Case::HttpToSelfSigned:
        serve(*secure, TestCertificates::Kind::SelfSigned, u"IP:127.0.0.1"_s);
        break;
    case Case::NotYetValid:
        serve(*secure, TestCertificates::Kind::NotYetValid, u"IP:127.0.0.1"_s);
        break;
    case Case::OtherName:
        serve(*secure, TestCertificates::Kind::Signed, u"DNS:other.example"_s);
        break;
    case Case::Expired:
        serve(*secure, TestCertificates::Kind::Expired, u"IP:127.0.0.1"_s);
        break;
    default:
        break;
    }
    if (QTest::currentTestFailed())
        return;
    switch (which) {
    case Case::HttpToHttps:
    case Case::HttpToSelfSigned:
        QVERIFY(plain.listen(0));
        plain.setRedirectTo(secure->baseUrl());
        PointItemsAt(h, plain.baseUrl().toString());
        break;
    case Case::TlsToPlain:
        // A server that answers in plain HTTP whatever it is sent: no TLS handshake can succeed.
        proxy = std::make_unique<TinyProxy>(h.site.port());
        PointItemsAt(h, u"https://127.0.0.1:"_s + QString::number(proxy->Port()));
        break;
    case Case::HttpsToHttp:
        secure->setRedirectTo(h.site.baseUrl());
        PointItemsAt(h, secure->baseUrl().toString());
        break;
    case Case::Refused:
    case Case::HttpBackRedirecting:
        port = FreePort();
        PointItemsAt(h, u"http://127.0.0.1:"_s + QString::number(port));
        break;
    case Case::NoSuchName:
        PointItemsAt(h, u"http://auction.invalid:"_s + QString::number(h.site.port()));
        break;
    case Case::Proxy:
        proxy = std::make_unique<TinyProxy>(h.site.port());
        h.fetcher.SetProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy->Port()));
        PointItemsAt(h, u"http://auction.invalid"_s);
        break;
    case Case::ProxyTls:
        proxy = std::make_unique<TinyProxy>(h.site.port());
        h.fetcher.SetProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy->Port()));
        PointItemsAt(h, u"https://auction.invalid"_s);
        break;
    case Case::Hang:
    case Case::Reset:
    case Case::ErrorStatus:
        h.site.setFault(which == Case::Hang    ? auctionsite::FaultMode::Hang
                        : which == Case::Reset ? auctionsite::FaultMode::Reset
                                               : auctionsite::FaultMode::Http500);
        PointItemsAt(h, h.site.baseUrl().toString());
        break;
    default:
        PointItemsAt(h, secure->baseUrl().toString());
        break;
    }

    UpdateItem(h.ctx(), number);
    TickOn(h);
    if (status.isEmpty()) {
        QCOMPARE(h.Cell(number, Col::Description), u"Brass lamp"_s);
        QVERIFY(!h.ctx().shell->PanelText(1).contains(u"Cannot reach"_s));
        QVERIFY(LogLines(h, u"Cannot reach"_s).isEmpty());
        return;
    }
    const QString host = status.section(u' ', 2, 2).chopped(1);
    for (int tick = 0; tick < 3; ++tick) {
        QCOMPARE(h.Cell(number, Col::Description), TextAwaitingTitle);
        QCOMPARE(h.Cell(number, Col::Ends), TextAwaitingTime);
        QCOMPARE(h.ctx().shell->PanelText(1), status);
        TickOn(h);
    }
    const QStringList in = LogLines(h, u"Cannot reach "_s + host + u':');
    QCOMPARE(in.size(), 1);
    if (which == Case::SelfSigned || which == Case::OtherName || which == Case::Expired || which == Case::NotYetValid ||
        which == Case::HttpToSelfSigned)
        QVERIFY2(in.first().contains(u"certificate"_s, Qt::CaseInsensitive) && in.first().contains(u'('),
                 qPrintable(in.first()));
    // The failure is the address's own host, and the detail says where the redirect went.
    if (which == Case::HttpToSelfSigned)
        QVERIFY2(in.first().contains(u':' + QString::number(plain.port()) + u':') &&
                     in.first().contains(u"https://127.0.0.1:"_s + QString::number(secure->port())),
                 qPrintable(in.first()));
    if (which == Case::NoSuchName || which == Case::ProxyTls || which == Case::TlsToPlain)
        return; // a name that does not exist is never reached, the proxy passes on no tunnel, a plain site stays so

    // The site comes back as it should be, at the same address.
    const quint16 securePort = secure->port();
    switch (which) {
    case Case::SelfSigned:
    case Case::HttpToSelfSigned:
    case Case::OtherName:
    case Case::Expired:
    case Case::NotYetValid:
        secure = std::make_unique<auctionsite::AuctionSite>();
        serve(*secure, TestCertificates::Kind::Signed, u"IP:127.0.0.1"_s, securePort);
        break;
    case Case::HttpsToHttp:
        secure->setRedirectTo(QUrl());
        break;
    case Case::Refused:
        plain.setNow([&h] { return h.siteNow; });
        plain.setAuctions(h.site.auctions());
        QVERIFY(plain.listen(port));
        break;
    case Case::HttpBackRedirecting:
        plain.setRedirectTo(secure->baseUrl());
        QVERIFY(plain.listen(port));
        break;
    case Case::Proxy:
        proxy->failing = false;
        break;
    case Case::Hang:
    case Case::Reset:
    case Case::ErrorStatus:
        h.site.clearFaults();
        break;
    default:
        break;
    }
    if (QTest::currentTestFailed())
        return;
    TickOn(h);
    QCOMPARE(h.Cell(number, Col::Description), u"Brass lamp"_s);
    QVERIFY(!h.ctx().shell->PanelText(1).contains(u"Cannot reach"_s));
    QCOMPARE(LogLines(h, u"Cannot reach "_s + host + u':').size(), 1);
    QCOMPARE(LogLines(h, u"Reached "_s + host + u':').size(), 1);
    // Over within a minute: told in the window and the log only.
    QVERIFY(notifier.summaries.isEmpty());
}

void TestReach::deadSiteToldOnce()
{
    SiteHarness h;
    RecordingNotifier notifier;
    h.ctx().notifier = &notifier;
    for (qint64 n = 0; n < 100; ++n)
        AppendAwaitingRow(h.ctx(), 110000001000.0 + n);
    PointItemsAt(h, u"http://127.0.0.1:"_s + QString::number(FreePort()));
    h.panels.clear();

    for (int tick = 0; tick < 4; ++tick)
        TickOn(h);
    UpdateAll(h.ctx());
    // An outage that lasts over a minute is told on the desktop, once.
    for (int tick = 0; tick < 14; ++tick)
        TickOn(h);
    UpdateAll(h.ctx());
    TickOn(h);

    QCOMPARE(h.ctx().list->RowCount(), 100);
    QCOMPARE(h.Cell(110000001000, Col::Ends), TextAwaitingTime);
    QCOMPARE(LogLines(h, u"Cannot reach"_s).size(), 1);
    QSet<QString> told;
    for (const QString& text : h.PanelTexts(1)) {
        QVERIFY2(!text.startsWith(u"Lasted updated"_s), qPrintable(text));
        if (text.contains(u"Cannot reach"_s))
            told.insert(text);
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(h.ctx().shell->PanelText(1), *told.cbegin());
    QCOMPARE(notifier.summaries, QStringList{u"Cannot reach 127.0.0.1"_s});
}

void TestReach::missedPassRunsWhenReached()
{
    SiteHarness h;
    RecordingNotifier notifier;
    h.ctx().notifier = &notifier;
    const qint64 number = 110000001201;
    h.AddAuction(number, 3600 * 8, 2, false, u"Oak chest"_s);
    h.AddFetchedRow(number);
    // As just after a wake: the system says it is online, but the site cannot be reached yet.
    const quint16 port = FreePort();
    PointItemsAt(h, u"http://127.0.0.1:"_s + QString::number(port));
    h.panels.clear();
    UpdateAll(h.ctx());
    QCOMPARE(h.ctx().shell->PanelText(1), u"!Cannot reach 127.0.0.1: the connection is refused"_s);
    QVERIFY(h.ctx().state.UpdateTicks > 1);
    // The clocks go forward an hour between two failures a moment apart: no outage of an hour to tell of.
    h.clock.ShiftLocal(3600);
    UpdateAll(h.ctx());
    QVERIFY(notifier.summaries.isEmpty());

    // Hours go by with nothing tried: no desktop notice of an outage that no failure since has confirmed.
    h.Advance(3 * 3600);
    ReviewReach(h.ctx());
    QVERIFY(notifier.summaries.isEmpty());
    // A failure then does confirm it, once.
    UpdateAll(h.ctx());
    UpdateAll(h.ctx());
    QCOMPARE(notifier.summaries, QStringList{u"Cannot reach 127.0.0.1"_s});

    // The site is back: the first page read from it brings the missed pass to the next tick.
    auctionsite::AuctionSite back;
    back.setNow([&h] { return h.siteNow; });
    back.setAuctions(h.site.auctions());
    QVERIFY(back.listen(port));
    h.AddAuction(110000001202, 3600 * 8);
    back.setAuctions(h.site.auctions());
    h.AddFetchedRow(110000001202);
    QCOMPARE(LogLines(h, u"Reached 127.0.0.1:"_s).size(), 1);
    QVERIFY(h.ctx().state.UpdateTicks <= 1);
    TickOn(h);
    QVERIFY2(h.ctx().shell->PanelText(1).startsWith(u"Lasted updated"_s), qPrintable(h.ctx().shell->PanelText(1)));
    QCOMPARE(back.requestCount(u"/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(number)), 1);
}

void TestReach::countryChangeDropsOtherSite()
{
    SiteHarness h;
    const qint64 number = 110000001301;
    h.AddAuction(number, 3600 * 8);
    h.settings.Write(AppTavo, SectionHosts, u"ITEM_UK"_s, h.site.baseUrl().toString());
    PointItemsAt(h, u"http://127.0.0.1:"_s + QString::number(FreePort()));
    UpdateItem(h.ctx(), number);
    TickOn(h);
    QVERIFY(h.ctx().shell->PanelText(1).startsWith(u"!Cannot reach"_s));

    // The other site is not fetched any more: its outage no longer stands, and does not come back.
    ChangeCountry(h.ctx(), u"UK"_s);
    QVERIFY2(!h.ctx().shell->PanelText(1).contains(u"Cannot reach"_s), qPrintable(h.ctx().shell->PanelText(1)));
    for (int tick = 0; tick < 3; ++tick) {
        TickOn(h);
        QVERIFY2(!h.ctx().shell->PanelText(1).contains(u"Cannot reach"_s), qPrintable(h.ctx().shell->PanelText(1)));
    }
}

void TestReach::strayPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("stray");
    QTest::addColumn<int>("notices");
    QTest::newRow("six rows without the marker") << 6 << 6 << 1;
    QTest::newRow("one among readable pages") << 6 << 1 << 0;
    QTest::newRow("a three-row list") << 3 << 3 << 1;
    QTest::newRow("a one-row list") << 1 << 1 << 1;
    QTest::newRow("one row of three") << 3 << 1 << 0;
}

void TestReach::strayPages()
{
    QFETCH(int, rows);
    QFETCH(int, stray);
    QFETCH(int, notices);
    SiteHarness h;
    RecordingNotifier notifier;
    h.ctx().notifier = &notifier;
    auctionsite::ItemPageOptions consent;
    consent.withoutItemMarker = true;
    for (qint64 n = 110000000601; n < 110000000601 + rows; ++n) {
        h.AddAuction(n, 3600 * 3);
        if (n - 110000000601 < stray)
            h.site.setItemPageOptions(n, consent);
        UpdateItem(h.ctx(), n);
    }
    // The rows that could not be read stay awaiting and are fetched again at each tick.
    for (int tick = 0; tick < 5; ++tick)
        TickOn(h);
    const QString text = u"Talvon|The item pages can no longer be read: the site may have changed its layout. The rows "
                         "keep their last values."_s;
    QCOMPARE(h.prompts.Asked().count(text), notices);
    QCOMPARE(notifier.summaries.count(u"Item pages can no longer be read"_s), notices);
    // Pages that came are not a host out of reach.
    QVERIFY(LogLines(h, u"Cannot reach"_s).isEmpty());
    if (stray < rows)
        QCOMPARE(h.Cell(110000000601 + rows - 1, Col::Description),
                 u"Item "_s + QString::number(110000000601 + rows - 1));
}

void TestReach::unknownNumbersNamedOnce()
{
    SiteHarness h;
    const QList<qint64> known{110000000701, 110000000702, 110000000703};
    const QList<qint64> unknown{398765432101, 398765432102};
    for (const qint64 n : known)
        h.AddAuction(n, 3600 * 3);
    // As an import leaves them: rows awaiting their first update, which the next tick fetches.
    for (const qint64 n : {known[0], unknown[0], known[1], unknown[1], known[2]})
        UpdateItem(h.ctx(), n);
    h.panels.clear();
    TickOn(h);
    TickOn(h);

    QCOMPARE(h.ctx().list->RowCount(), 3);
    QStringList notices;
    for (const QString& asked : h.prompts.Asked()) {
        if (asked.contains(u"not on the site"_s))
            notices.append(asked);
    }
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().contains(u"398765432101\n398765432102"_s));
    for (const qint64 n : unknown) {
        const QString text = u"Item "_s + QString::number(n) + u" is not on the site: removed"_s;
        QCOMPARE(LogLines(h, text).size(), 1);
        QVERIFY(h.PanelTexts(1).contains(text));
    }
    QVERIFY(LogLines(h, u"110000000701"_s).isEmpty());

    // One such row alone, as Add Item with an unknown number: the status text and the log, no notice.
    UpdateItem(h.ctx(), 398765432103);
    UpdateItem(h.ctx(), 398765432103);
    TickOn(h);
    QCOMPARE(LogLines(h, u"Item 398765432103 is not on the site: removed"_s).size(), 1);
    const auto named = [&h] {
        return std::count_if(h.prompts.Asked().cbegin(), h.prompts.Asked().cend(),
                             [](const QString& asked) { return asked.contains(u"not on the site"_s); });
    };
    QCOMPARE(named(), 1);

    // One found unknown by an update pass stays named after the pass ends.
    AppendAwaitingRow(h.ctx(), 398765432104);
    UpdateAll(h.ctx());
    QCOMPARE(h.ctx().shell->PanelText(1), u"Item 398765432104 is not on the site: removed"_s);
    QCOMPARE(named(), 1);
}

void TestReach::passWhileClockSyncWaits()
{
    SiteHarness h;
    for (qint64 n = 110000000801; n <= 110000000806; ++n) {
        h.AddAuction(n, 3600 * 3);
        h.AddFetchedRow(n);
    }
    // Pages read ahead and then given up are cancelled transfers: the fetcher says so in its debug messages.
    QLoggingCategory::setFilterRules(u"talvon.net.debug=true"_s);
    LogCapture log;
    h.site.setPathFault(u"/location5.php3/America/Los_Angeles"_s, auctionsite::FaultMode::Slow);
    h.site.setDelayMs(600);
    h.site.resetRequestCounts();
    const int attempts = h.ctx().state.FetchAttempts;
    bool passed = false;
    // The update pass starts while the clock sync's transfer waits (a command run inside that wait).
    QTimer::singleShot(100, h.window.get(), [&] {
        QVERIFY(h.fetcher.StillExecuting());
        UpdateAll(h.ctx());
        passed = true;
    });
    SyncClock(h.ctx());
    QVERIFY(passed);
    QTRY_COMPARE_WITH_TIMEOUT(h.ctx().fetcher->StillExecuting(), false, 5000);
    QVERIFY(!h.ctx().shell->PanelText(1).startsWith(u"Lasted updated"_s));
    // The pass that could fetch nothing runs at the next tick, each page once.
    h.site.setDelayMs(0);
    TickOn(h);
    QTRY_VERIFY_WITH_TIMEOUT(h.ctx().shell->PanelText(1).startsWith(u"Lasted updated"_s), 5000);
    for (qint64 n = 110000000801; n <= 110000000806; ++n) {
        QVERIFY2(h.ItemRequests(n) == 1, qPrintable(QString::number(n)));
        QCOMPARE(h.Cell(n, Col::Description), u"Item "_s + QString::number(n));
    }
    QCOMPARE(h.ctx().state.FetchAttempts, attempts);
    QVERIFY(!h.window->Timer2()->isActive());
    for (const QString& message : log.Of("talvon.net", QtDebugMsg))
        QVERIFY2(!message.contains(u"cancelled"_s), qPrintable(message));
    QLoggingCategory::setFilterRules(QString());
}

void TestReach::offlineFetchesNothing()
{
    SiteHarness h;
    // The site as another machine: a name reached through a proxy of the test's that passes it on to the local
    // site, since a site on this machine is fetched with or without a network.
    TinyProxy proxy(h.site.port());
    proxy.failing = false;
    h.fetcher.SetProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.Port()));
    PointItemsAt(h, u"http://auction.invalid"_s);
    h.AddAuction(110000000901, 3600 * 3, 2, false, u"Tin drum"_s);
    UpdateItem(h.ctx(), 110000000901);
    SetNetworkOnline(h.ctx(), false);
    TickOn(h);
    TickOn(h);
    QCOMPARE(h.ItemRequests(110000000901), 0);
    QCOMPARE(h.ctx().shell->PanelText(1), TextOffline);
    QCOMPARE(h.ctx().state.FetchAttempts, 3);
    // An update pass meanwhile reads nothing and does not say it updated.
    UpdateAll(h.ctx());
    QCOMPARE(h.ctx().shell->PanelText(1), TextOffline);
    QVERIFY(h.ctx().state.UpdateTicks > 12);

    // Back: the awaiting row is fetched at the next tick, and the missed pass runs with it.
    SetNetworkOnline(h.ctx(), true);
    QVERIFY(h.ctx().shell->PanelText(1).isEmpty());
    h.panels.clear();
    TickOn(h);
    QCOMPARE(h.Cell(110000000901, Col::Description), u"Tin drum"_s);
    QCOMPARE(h.ItemRequests(110000000901), 2);
    QVERIFY(h.ctx().shell->PanelText(1).startsWith(u"Lasted updated"_s));
}

void TestReach::networkBackDuringPass()
{
    SiteHarness h;
    const qint64 number = 110000001001;
    h.AddAuction(number, 3600 * 3);
    h.AddFetchedRow(number);
    // A pass missed while the system reported no network (another machine's site is not tried meanwhile).
    SetNetworkOnline(h.ctx(), false);
    PointItemsAt(h, u"http://auction.invalid"_s);
    UpdateAll(h.ctx());
    QVERIFY(!h.ctx().shell->PanelText(1).startsWith(u"Lasted updated"_s));

    // The next pass reads the site on this machine; the network comes back while it runs. That pass is the one
    // missed: no second one follows at the next tick.
    PointItemsAt(h, h.site.baseUrl().toString());
    h.site.setFault(auctionsite::FaultMode::Slow);
    h.site.setDelayMs(400);
    bool back = false;
    QTimer::singleShot(100, h.window.get(), [&] {
        SetNetworkOnline(h.ctx(), true);
        back = true;
    });
    UpdateAll(h.ctx());
    QVERIFY(back);
    QVERIFY(h.ctx().shell->PanelText(1).startsWith(u"Lasted updated"_s));
    QVERIFY(h.ctx().state.UpdateTicks > 1);
}

void TestReach::clockAndVersionPagesOverTls_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted") << true;
    QTest::newRow("self-signed") << false;
}

void TestReach::clockAndVersionPagesOverTls()
{
    QFETCH(bool, trusted);
    SiteHarness h;
    h.fetcher.AddCaCertificates(m_certs->Authority());
    auctionsite::AuctionSite secure;
    const QString error =
        ServeTls(secure, *m_certs, h, trusted ? TestCertificates::Kind::Signed : TestCertificates::Kind::SelfSigned,
                 u"IP:127.0.0.1"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    secure.setLatestVersion(u"1.7.5"_s);
    for (const char* key : {"TIME", "MAKER"})
        h.settings.Write(AppTavo, SectionHosts, QLatin1String(key), secure.baseUrl().toString());
    h.ctx().state.Config.CheckUpdates = true;
    h.ctx().state.UpdateCheckDue = true;

    SyncClock(h.ctx());
    // A refused certificate ends the connection before any request reaches the site.
    QCOMPARE(secure.requestCount(u"/location5.php3/America/Los_Angeles"_s), trusted ? 1 : 0);
    TickOn(h);
    TickOn(h);
    const QString announce = u"Update Alert|Version 1.7.5 is now available for download.\nCurrent version is 1.7.4"_s;
    QCOMPARE(h.prompts.Asked().count(announce), trusted ? 1 : 0);
    const QString where = u"Cannot reach 127.0.0.1:"_s + QString::number(secure.port()) + u": "_s;
    QCOMPARE(LogLines(h, where).size(), trusted ? 0 : 1);
    // Neither is an item page: the status text is the watch's, not theirs.
    QVERIFY(!h.ctx().shell->PanelText(1).contains(u"Cannot reach"_s));
}

QTEST_MAIN(TestReach)
#include "tst_reach.moc"

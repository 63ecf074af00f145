// SPDX-License-Identifier: GPL-3.0-or-later
#include "auctionsite.h"

#include <algorithm>

#include <QAbstractHttpServer>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QHttpServerRouter>
#include <QHttpServerRouterRule>
#include <QPointer>
#include <QRegularExpressionMatch>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

using namespace Qt::StringLiterals;

namespace auctionsite {

// QHttpServer is final in Qt 6.4 and keeps the connection from its handlers, so the fault modes that work on the
// socket itself need an own QAbstractHttpServer. Pages still go through a QHttpServerRouter with regex rules.
class SiteHttpServer : public QAbstractHttpServer
{
public:
    // Holds the site without owning it; the site owns this server through its unique pointer, so
    // the pointer stays valid for the server's whole life.
    explicit SiteHttpServer(AuctionSite* site)
        : m_site(site)
    {
    }

    // The empty function type in addRule asks the router to bind no path arguments. Each handler
    // gets the QRegularExpressionMatch itself and reads its captures by index.
    void route(const QString& pattern, QHttpServerRouterRule::RouterHandler handler)
    {
        // No placeholders in the patterns: the captures are read from the match itself.
        m_router.addRule<void (*)()>(std::make_unique<QHttpServerRouterRule>(pattern, std::move(handler)));
    }

    // Returns false when no rule matches. AuctionSite::handleRequest then answers with the
    // not-found page.
    bool dispatch(const QHttpServerRequest& request, QTcpSocket* socket) const
    {
        return m_router.handleRequest(request, socket);
    }

    // makeResponder is protected in QAbstractHttpServer; this static wrapper lets AuctionSite, a
    // friend, build responders for its own writes.
    static QHttpServerResponder responder(const QHttpServerRequest& request, QTcpSocket* socket)
    {
        return makeResponder(request, socket);
    }

protected:
    // Every request goes to the site first, which decides between /stats, the redirect and the
    // routed pages.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        return m_site->handleRequest(request, socket);
    }

    // Sends the not-found page through respond, so any fault set for this path still applies.
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        // handleRequest() answers every request itself, so this only guards against a change in Qt.
        m_site->respond(request, socket,
                        AuctionSite::htmlReply(BuildNotFoundPage(request.url().path()), Layout::Us, 404));
    }

private:
    AuctionSite* m_site;
    QHttpServerRouter m_router;
};

namespace {

// Writes a finished HTTP answer in timed pieces and then closes the connection, or keeps it for the next request.
// It is a child of the socket, so a connection the client drops takes it along; it ends itself when done.
class PacedWriter : public QObject
{
public:
    // The piece size is clamped to at least one byte, so writePiece always makes progress and the
    // writer always finishes. The first piece goes out after firstDelayMs; the rest follow every
    // intervalMs.
    PacedWriter(QTcpSocket* socket, QByteArray data, int firstDelayMs, int intervalMs, qsizetype piece,
                bool keepAlive = false)
        : QObject(socket)
        , m_socket(socket)
        , m_data(std::move(data))
        , m_piece(std::max<qsizetype>(1, piece))
        , m_keepAlive(keepAlive)
    {
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, &PacedWriter::writePiece);
        // The single shot uses this writer as context, so if the socket is dropped and the writer
        // dies with it, the shot is cancelled rather than writing to a dead socket.
        QTimer::singleShot(firstDelayMs, this, [this] {
            writePiece();
            // The timer only starts when something is left after the first piece. For Slow, the
            // piece is the whole answer, so its zero interval never runs.
            if (m_sent < m_data.size())
                m_timer.start();
        });
    }

private:
    // mid() clamps at the end, so the last piece may be shorter. Once all is sent, deleteLater
    // also destroys any child reparented onto this writer, such as a connection tracker, which
    // ends its count.
    void writePiece()
    {
        const QByteArray piece = m_data.mid(m_sent, m_piece);
        m_socket->write(piece);
        m_sent += piece.size();
        if (m_sent >= m_data.size()) {
            m_timer.stop();
            if (!m_keepAlive)
                m_socket->disconnectFromHost();
            deleteLater();
        }
    }

    QTcpSocket* m_socket;
    QByteArray m_data;
    qsizetype m_piece;
    bool m_keepAlive;
    qsizetype m_sent = 0;
    QTimer m_timer;
};

// With the default delay of 4000 ms, this gives 200 ticks for SlowTrickle.
constexpr int kTrickleIntervalMs = 20;

// Only the raw answers of SlowTrickle and Slow use this. The statuses the site produces (200, 404,
// 500) all have a phrase here.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    default:
        return QByteArrayLiteral("Unknown");
    }
}

// Built once, on first use, and shared by every HugeBody answer. Its size is exactly
// kHugeBodySize.
const QByteArray& hugeBody()
{
    static const QByteArray body = [] {
        QByteArray b = QByteArrayLiteral("<!DOCTYPE html>\r\n<html><head><title>Large page</title></head><body>\r\n");
        const QByteArray line =
            QByteArrayLiteral("<p>This page is far larger than any real item page and carries no item.</p>\r\n");
        const QByteArray close = QByteArrayLiteral("</body></html>\r\n");
        b.reserve(kHugeBodySize);
        // Whole lines are added only while the closing tag still fits after them.
        while (b.size() + line.size() + close.size() <= kHugeBodySize)
            b += line;
        // Spaces fill the gap left by the last whole line. That brings the size to kHugeBodySize
        // minus the closing tag, so adding the tag gives exactly kHugeBodySize.
        b.append(kHugeBodySize - b.size() - close.size(), ' ');
        b += close;
        return b;
    }();
    return body;
}

// Takes the body by value and returns the changed copy; the caller's reply stays untouched.
QByteArray withInvalidBytes(QByteArray body)
{
    // Take the declared charset out of the markup too, so that nothing says how to read the bytes.
    const qsizetype meta = body.indexOf("<meta http-equiv=\"Content-Type\"");
    if (meta >= 0) {
        const qsizetype lineEnd = body.indexOf("\r\n", meta);
        // Removes the meta line up to and including its CRLF. If no CRLF follows, it removes
        // everything to the end of the body.
        body.remove(meta, (lineEnd < 0 ? body.size() : lineEnd + 2) - meta);
    }
    // Stray continuation bytes, a cut sequence, a bad second byte and bytes UTF-8 never uses.
    static const QByteArray junk = QByteArrayLiteral("<p class=\"vi-note\">Broken \xff\xfe bytes \xc3\x28 here \xe2\x82"
                                                     " and \x80\x81 there.</p>\r\n");
    const qsizetype bodyTag = body.indexOf("<body>");
    // Inserts the junk right after "<body>" (six characters), or at the very start if there is no
    // body tag.
    body.insert(bodyTag < 0 ? 0 : bodyTag + 6, junk);
    return body;
}

// On other platforms, only abort() runs, with no linger setting.
void resetConnection(QTcpSocket* socket)
{
#ifdef Q_OS_UNIX
    // A zero linger time makes the close send RST instead of FIN.
    const linger hard{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
#endif
    socket->abort();
}

// The announced version comes from build-time macros when all three parts are defined. Otherwise a
// fixed string is used. setLatestVersion overrides either.
QString latestVersionDefault()
{
#if defined(TALVON_VERSION_MAJOR) && defined(TALVON_VERSION_MINOR) && defined(TALVON_VERSION_PATCH)
    return QString::number(TALVON_VERSION_MAJOR) + u'.' + QString::number(TALVON_VERSION_MINOR) + u'.' +
           QString::number(TALVON_VERSION_PATCH);
#else
    return u"1.7.4"_s;
#endif
}

struct FaultName
{
    FaultMode mode;
    QStringView name;
};

// One table serves both directions. Each enumerator of FaultMode has exactly one entry here.
constexpr FaultName kFaultNames[] = {
    {FaultMode::None, u"none"},
    {FaultMode::Hang, u"hang"},
    {FaultMode::Reset, u"reset"},
    {FaultMode::Http500, u"http500"},
    {FaultMode::EmptyBody, u"empty"},
    {FaultMode::HugeBody, u"huge"},
    {FaultMode::InvalidBytes, u"invalid-bytes"},
    {FaultMode::SlowTrickle, u"trickle"},
    {FaultMode::Slow, u"slow"},
    {FaultMode::NotFound, u"not-found"},
};

} // namespace

// Returns an empty string only for a value outside the enumeration.
QString FaultModeName(FaultMode mode)
{
    for (const auto& entry : kFaultNames) {
        if (entry.mode == mode)
            return entry.name.toString();
    }
    return QString();
}

// Matches without regard to case, so "HANG" gives Hang. An unknown name gives nullopt.
std::optional<FaultMode> FaultModeFromName(QStringView name)
{
    for (const auto& entry : kFaultNames) {
        if (name.compare(entry.name, Qt::CaseInsensitive) == 0)
            return entry.mode;
    }
    return std::nullopt;
}

// Routes are installed once, here; the server is created before them because route() needs it.
AuctionSite::AuctionSite(QObject* parent)
    : QObject(parent)
    , m_server(std::make_unique<SiteHttpServer>(this))
    , m_latestVersion(latestVersionDefault())
{
    addRoutes();
}

AuctionSite::~AuctionSite() = default;

// Every page goes through the page helper, so each routed answer reaches respond and its fault
// handling.
void AuctionSite::addRoutes()
{
    using Match = QRegularExpressionMatch;
    // Wraps a reply maker into a router handler that forwards the made reply to respond.
    const auto page = [this](const QString& pattern,
                             std::function<Reply(const Match&, const QHttpServerRequest&)> make) {
        m_server->route(pattern, [this, make](const Match& match, const QHttpServerRequest& request,
                                              QTcpSocket* socket) { respond(request, socket, make(match, request)); });
    };
    // Shared by the US root and the UK root, with or without its trailing slash.
    const auto index = [this](const Match&, const QHttpServerRequest&) {
        return htmlReply(BuildIndexPage(m_auctions, now()));
    };

    page(u"/"_s, index);
    page(u"/uk/?"_s, index);
    page(u"/ws/eBayISAPI\\.dll"_s,
         [this](const Match&, const QHttpServerRequest& r) { return itemReply(r, Layout::Us); });
    page(u"/uk/ws/eBayISAPI\\.dll"_s,
         [this](const Match&, const QHttpServerRequest& r) { return itemReply(r, Layout::Uk); });
    page(u"/_W0QQsassZ(.+)"_s,
         [this](const Match& m, const QHttpServerRequest&) { return sellerReply(m.captured(1), Layout::Us); });
    page(u"/uk/_W0QQsassZ(.+)"_s,
         [this](const Match& m, const QHttpServerRequest&) { return sellerReply(m.captured(1), Layout::Uk); });
    // The item links of the seller listings.
    page(u"/[^/]*_W0QQitemZ(\\d+)QQcmdZViewItem"_s, [this](const Match& m, const QHttpServerRequest&) {
        // An over-long digit string fails toLongLong and gives 0. Since no auction can have number
        // 0 if numbers have 10 to 12 digits, it yields the invalid item page.
        return itemReplyFor(m.captured(1).toLongLong(), Layout::Us);
    });
    page(u"/uk/[^/]*_W0QQitemZ(\\d+)QQcmdZViewItem"_s, [this](const Match& m, const QHttpServerRequest&) {
        return itemReplyFor(m.captured(1).toLongLong(), Layout::Uk);
    });
    // The short item addresses browsers show: /itm/<number> and /itm/<title words>/<number>.
    page(u"/itm/(?:[^/?]+/)?(\\d+)"_s, [this](const Match& m, const QHttpServerRequest&) {
        return itemReplyFor(m.captured(1).toLongLong(), Layout::Us);
    });
    page(u"/uk/itm/(?:[^/?]+/)?(\\d+)"_s, [this](const Match& m, const QHttpServerRequest&) {
        return itemReplyFor(m.captured(1).toLongLong(), Layout::Uk);
    });
    page(u"/location2\\.php3/Europe/London"_s,
         [this](const Match&, const QHttpServerRequest&) { return timeReply(City::London); });
    page(u"/location5\\.php3/America/Los_Angeles"_s,
         [this](const Match&, const QHttpServerRequest&) { return timeReply(City::LosAngeles); });
    page(u"/talvon/update\\.htm"_s,
         [this](const Match&, const QHttpServerRequest&) { return htmlReply(BuildVersionPage(m_latestVersion)); });
    page(u"/talvon/download\\.htm"_s,
         [this](const Match&, const QHttpServerRequest&) { return htmlReply(BuildDownloadPage(m_latestVersion)); });
}

bool AuctionSite::setTls(const QString& certificatePath, const QString& keyPath, QString* error)
{
    // Stores the reason only when the caller passed a place for it; otherwise it just returns
    // false.
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificatePath, QSsl::Pem);
    if (chain.isEmpty())
        return fail(u"no PEM certificate in "_s + certificatePath);
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return fail(u"cannot read "_s + keyPath);
    const QByteArray keyData = keyFile.readAll();
    // The key is first read as RSA and, if that fails, as EC. Keys of any other type are refused.
    QSslKey key(keyData, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyData, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        return fail(u"no RSA or EC private key in PEM form in "_s + keyPath);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    // A server asks no certificate of its visitors.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    // The configuration takes effect for listens made after this call.
    m_server->sslSetup(config);
    m_tls = true;
    return true;
}

void AuctionSite::setRedirectTo(const QUrl& base)
{
    m_redirectTo = base;
}

bool AuctionSite::listen(quint16 port)
{
    // A port of 0 from listen() means failure. Passing 0 binds a free port, whose number is then
    // stored.
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

quint16 AuctionSite::port() const
{
    return m_port;
}

QUrl AuctionSite::baseUrl() const
{
    // Uses the same loopback address the server binds. Before a successful listen, the port here
    // is 0.
    return QUrl((m_tls ? u"https://127.0.0.1:"_s : u"http://127.0.0.1:"_s) + QString::number(m_port));
}

QUrl AuctionSite::ukBaseUrl() const
{
    return QUrl(baseUrl().toString() + u"/uk"_s);
}

void AuctionSite::setAuctions(const QList<Auction>& auctions)
{
    m_auctions = auctions;
}

void AuctionSite::addAuction(const Auction& auction)
{
    m_auctions.append(auction);
}

QList<Auction> AuctionSite::auctions() const
{
    return m_auctions;
}

// Returns the first auction with the number, so after addAuction adds a duplicate, the earlier one
// wins.
std::optional<Auction> AuctionSite::auction(qint64 number) const
{
    const auto it =
        std::find_if(m_auctions.cbegin(), m_auctions.cend(), [number](const Auction& a) { return a.number == number; });
    if (it == m_auctions.cend())
        return std::nullopt;
    return *it;
}

void AuctionSite::setNow(std::function<QDateTime()> now)
{
    m_clock = std::move(now);
}

void AuctionSite::setClockOffsetSeconds(qint64 seconds)
{
    m_offsetSecs = seconds;
}

QDateTime AuctionSite::now() const
{
    // The offset is added to the injected clock as well as to the wall clock.
    return (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).addSecs(m_offsetSecs);
}

void AuctionSite::setFault(FaultMode mode)
{
    m_fault = mode;
}

// A second call for the same number replaces the earlier mode.
void AuctionSite::setItemFault(qint64 number, FaultMode mode)
{
    m_itemFaults.insert(number, mode);
}

void AuctionSite::setPathFault(const QString& path, FaultMode mode)
{
    m_pathFaults.insert(path, mode);
}

void AuctionSite::clearFaults()
{
    m_fault = FaultMode::None;
    m_itemFaults.clear();
    m_pathFaults.clear();
}

void AuctionSite::setDelayMs(int ms)
{
    // Negative delays are clamped to zero.
    m_delayMs = std::max(0, ms);
}

int AuctionSite::delayMs() const
{
    return m_delayMs;
}

void AuctionSite::setItemPageOptions(qint64 number, const ItemPageOptions& options)
{
    m_pageOptions.insert(number, options);
}

void AuctionSite::setLocalTimeShown(bool shown)
{
    m_localTimeShown = shown;
}

void AuctionSite::setLatestVersion(const QString& version)
{
    m_latestVersion = version;
}

QString AuctionSite::latestVersion() const
{
    return m_latestVersion;
}

int AuctionSite::maxConnectionsAtOnce() const
{
    return m_connections->most;
}

int AuctionSite::connectionsNow() const
{
    return m_connections->now;
}

// Sets the peak to the current count rather than to zero, so connections that are still open count
// toward the next peak.
void AuctionSite::resetConnectionStats()
{
    m_connections->most = m_connections->now;
}

// The tracker is a child of the socket, so it dies with the socket at the latest. The lambda
// captures its own copy of the shared stats, so the decrement works even after the site is gone.
// Example: two open connections give now 2 and most 2; one closing leaves now 1 and most 2.
QObject* AuctionSite::serving(QTcpSocket* socket)
{
    auto* tracker = new QObject(socket);
    ConnectionStats& stats = *m_connections;
    stats.most = std::max(stats.most, ++stats.now);
    QObject::connect(tracker, &QObject::destroyed, [stats = m_connections] { --stats->now; });
    return tracker;
}

int AuctionSite::requestCount(const QString& target) const
{
    return m_requestCounts.value(target);
}

void AuctionSite::resetRequestCounts()
{
    m_requestCounts.clear();
}

// Always returns true, so the server never falls back to missingHandler.
bool AuctionSite::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Counted as they came over the wire, so a test can see exactly what a client asked for.
    const QString path = request.url().path(QUrl::FullyEncoded);
    const QString query = request.url().query(QUrl::FullyEncoded);
    const QString target = query.isEmpty() ? path : path + u'?' + query;
    // /stats is neither counted, redirected nor faulted, so reading it does not change what it
    // reports.
    if (path == u"/stats") {
        // The count keys are fully encoded paths; these two paths contain nothing that encoding
        // changes.
        const int itemPages = requestCount(u"/ws/eBayISAPI.dll"_s) + requestCount(u"/uk/ws/eBayISAPI.dll"_s);
        const QByteArray stats = "connections at once: " + QByteArray::number(m_connections->most) +
                                 "\nitem pages asked: " + QByteArray::number(itemPages) + "\n";
        sendNow(request, socket, {200, QByteArrayLiteral("text/plain; charset=UTF-8"), stats, 0});
        return true;
    }
    // A request with a query is counted twice: under its path and under path plus query. Example:
    // "/ws/eBayISAPI.dll?ViewItem&item=1" raises both "/ws/eBayISAPI.dll" and the full target by
    // one.
    ++m_requestCounts[path];
    if (target != path)
        ++m_requestCounts[target];
    Q_EMIT requestReceived(target);

    // While a redirect is set, no page is routed and no fault applies; the request is still
    // counted and signalled first.
    if (!m_redirectTo.isEmpty()) {
        QHttpServerResponse response(QByteArrayLiteral("text/plain"), QByteArray(),
                                     QHttpServerResponse::StatusCode::MovedPermanently);
        response.setHeader(QByteArrayLiteral("Location"), m_redirectTo.toEncoded() + target.toLatin1());
        response.write(SiteHttpServer::responder(request, socket));
        return true;
    }
    if (!m_server->dispatch(request, socket))
        respond(request, socket, htmlReply(BuildNotFoundPage(path), Layout::Us, 404));
    return true;
}

// The narrowest fault wins: an item fault beats a path fault, which beats the global one. Example:
// with an item fault of Hang and a global Reset, that item's pages hang. Path faults are matched
// against the decoded path, while counts use the encoded one.
FaultMode AuctionSite::faultFor(const QHttpServerRequest& request, const Reply& reply) const
{
    if (reply.item != 0) {
        if (const auto it = m_itemFaults.constFind(reply.item); it != m_itemFaults.cend())
            return *it;
    }
    if (const auto it = m_pathFaults.constFind(request.url().path()); it != m_pathFaults.cend())
        return *it;
    return m_fault;
}

void AuctionSite::respond(const QHttpServerRequest& request, QTcpSocket* socket, const Reply& reply)
{
    // Builds the complete HTTP answer by hand for the paced writers. Slow leaves out "Connection:
    // close" so the connection can be reused.
    const auto raw = [&reply](bool close = true) -> QByteArray {
        return "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) +
               "\r\nContent-Type: " + reply.contentType +
               "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
               (close ? "\r\nConnection: close\r\n\r\n" : "\r\n\r\n") + reply.body;
    };

    // Answers written at once are served when this returns; the others when their writer or the connection ends.
    QObject* tracker = serving(socket);
    switch (faultFor(request, reply)) {
    case FaultMode::None:
        sendNow(request, socket, reply);
        break;
    // The tracker stays on the socket, so the connection counts as served until the client closes
    // it.
    case FaultMode::Hang:
        // Nothing is written and nothing closed: the client waits until it gives up.
        return;
    case FaultMode::Reset:
        // The tracker is deleted before the abort, so the count drops right away.
        delete tracker;
        resetConnection(socket);
        return;
    case FaultMode::Http500:
        sendNow(request, socket,
                htmlReply(u"<html><body><h1>Internal Server Error</h1></body></html>\r\n"_s, Layout::Us, 500));
        break;
    case FaultMode::EmptyBody:
        sendNow(request, socket, {200, reply.contentType, QByteArray(), reply.item});
        break;
    case FaultMode::HugeBody:
        sendNow(request, socket, {200, QByteArrayLiteral("text/html; charset=UTF-8"), hugeBody(), reply.item});
        break;
    case FaultMode::InvalidBytes:
        sendNow(request, socket, {200, QByteArrayLiteral("text/html"), withInvalidBytes(reply.body), reply.item});
        break;
    case FaultMode::SlowTrickle: {
        const QByteArray answer = raw();
        // Splits the delay into 20 ms ticks and rounds the piece size up so that all bytes fit in
        // that many writes. Example: 4000 ms and 10,000 bytes give 200 ticks of 50 bytes each. A
        // delay under 20 ms gives one tick, so everything goes out at once.
        const int ticks = std::max(1, m_delayMs / kTrickleIntervalMs);
        // The tracker becomes a child of the writer, so the connection counts until the last piece
        // is written.
        tracker->setParent(new PacedWriter(socket, answer, 0, kTrickleIntervalMs, (answer.size() + ticks - 1) / ticks));
        return;
    }
    case FaultMode::Slow: {
        // A slow site that keeps its connections, as a real one across a real network does.
        const QByteArray answer = raw(false);
        // The whole answer is written after m_delayMs in one piece, and the connection is kept
        // open for the next request.
        tracker->setParent(new PacedWriter(socket, answer, m_delayMs, 0, answer.size(), true));
        return;
    }
    case FaultMode::NotFound:
        // Uses the reply's item number, which is 0 for pages that concern no auction. The layout
        // is always US.
        sendNow(request, socket, htmlReply(BuildInvalidItemPage(reply.item, Layout::Us), Layout::Us, 404));
        break;
    }
    // Reached only by the cases that wrote their answer at once, so serving ends here.
    delete tracker;
}

// Goes through Qt's responder, which adds the headers itself; no fault is applied here.
void AuctionSite::sendNow(const QHttpServerRequest& request, QTcpSocket* socket, const Reply& reply)
{
    QHttpServerResponse response(reply.contentType, reply.body, QHttpServerResponse::StatusCode(reply.status));
    response.write(SiteHttpServer::responder(request, socket));
}

AuctionSite::Reply AuctionSite::htmlReply(const QString& page, Layout layout, int status)
{
    // The declared charset and the body encoding both come from the layout, so they always agree.
    // The item number is 0 until a caller sets it.
    return {status, "text/html; charset=" + PageCharset(layout), EncodePage(page, layout), 0};
}

AuctionSite::Reply AuctionSite::itemReply(const QHttpServerRequest& request, Layout layout) const
{
    const QUrlQuery query = request.query();
    bool ok = false;
    const qint64 number = query.queryItemValue(u"item"_s).toLongLong(&ok);
    // ViewBids is checked first, so a query carrying both ViewBids and ViewItem gets the bid
    // history. An item value that does not parse gives number 0 and the invalid item page.
    if (query.hasQueryItem(u"ViewBids"_s)) {
        const auto found = ok ? auction(number) : std::nullopt;
        Reply reply = htmlReply(
            found ? BuildBidHistoryPage(*found, layout, now()) : BuildInvalidItemPage(number, layout), layout);
        reply.item = number;
        return reply;
    }
    // A query with neither flag is a 404, and no item number is attached for item faults.
    if (!query.hasQueryItem(u"ViewItem"_s))
        return htmlReply(BuildNotFoundPage(request.url().path()), Layout::Us, 404);
    return itemReplyFor(ok ? number : 0, layout);
}

AuctionSite::Reply AuctionSite::itemReplyFor(qint64 number, Layout layout) const
{
    const auto found = auction(number);
    // Auctions without item page options get a default-constructed ItemPageOptions from value().
    Reply reply = htmlReply(found ? BuildItemPage(*found, layout, now(), m_pageOptions.value(number))
                                  : BuildInvalidItemPage(number, layout),
                            layout);
    reply.item = number;
    return reply;
}

AuctionSite::Reply AuctionSite::sellerReply(const QString& seller, Layout layout) const
{
    // Sellers are matched without regard to case, both against the generated list and against
    // listings.
    const auto sameSeller = [&seller](const QString& other) { return other.compare(seller, Qt::CaseInsensitive) == 0; };
    const QStringList generated = GeneratedSellers();
    bool known = std::any_of(generated.cbegin(), generated.cend(), sameSeller);
    const QDateTime at = now();
    QList<Auction> running;
    for (const Auction& a : m_auctions) {
        if (!sameSeller(a.seller))
            continue;
        // A seller is known if the generator's list has them or any listing names them. A known
        // seller with no running auctions still gets a seller page, with an empty list.
        known = true;
        if (!HasEnded(a, at))
            running.append(a);
    }
    if (!known)
        return htmlReply(BuildUnknownSellerPage(seller, layout), layout);
    // Running auctions are listed by end time, soonest first; ended ones were left out above.
    std::sort(running.begin(), running.end(), [](const Auction& l, const Auction& r) { return l.end < r.end; });
    return htmlReply(BuildSellerPage(seller, running, layout, at), layout);
}

AuctionSite::Reply AuctionSite::timeReply(City city) const
{
    // Reference-time pages always use the default US layout and its charset.
    return htmlReply(BuildTimePage(city, now(), m_localTimeShown));
}

} // namespace auctionsite

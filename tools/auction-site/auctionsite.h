// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "auction.h"
#include "pages.h"

class QHttpServerRequest;
class QTcpSocket;

namespace auctionsite {

// How the site misbehaves for a request.
enum class FaultMode {
    None,
    Hang,         // read the request, never answer, keep the connection open
    Reset,        // drop the connection with a TCP reset and no answer
    Http500,      // "500 Internal Server Error"
    EmptyBody,    // 200 with nothing in it
    HugeBody,     // 200 with a 20 MiB body
    InvalidBytes, // 200, no charset, bytes that are not UTF-8 mixed into the page
    SlowTrickle,  // the whole answer a few bytes at a time, spread over delayMs()
    Slow,         // the whole answer at once, after delayMs()
    NotFound,     // the "Invalid Item" page, sent with status 404
};

// "none", "hang", "reset", "http500", "empty", "huge", "invalid-bytes", "trickle", "slow", "not-found".
QString FaultModeName(FaultMode mode);
std::optional<FaultMode> FaultModeFromName(QStringView name);

// Size of the HugeBody answer.
inline constexpr qsizetype kHugeBodySize = 20 * 1024 * 1024;

class SiteHttpServer;

// The local auction site: a real HTTP server on 127.0.0.1 serving item pages (US at /ws/..., UK at /uk/ws/...),
// seller listings, reference-time pages, the maker's version pages and an index. Tests create it in-process and
// steer its clock, listings and faults.
class AuctionSite : public QObject
{
    Q_OBJECT

public:
    explicit AuctionSite(QObject* parent = nullptr);
    ~AuctionSite() override;

    // Serves over TLS with the PEM certificate (its chain may follow it in the file) and key, from the next listen
    // on. False, with the reason in `error`, when either cannot be read.
    bool setTls(const QString& certificatePath, const QString& keyPath, QString* error = nullptr);
    bool tls() const { return m_tls; }
    // Answers every request with a permanent redirect to the same path and query under `base` ("https://..."),
    // as a site that moved does; an empty address ends it.
    void setRedirectTo(const QUrl& base);

    // Listens on 127.0.0.1; port 0 takes a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // http://127.0.0.1:PORT (https with TLS), the US item and seller host and the reference-time and version host.
    QUrl baseUrl() const;
    // The same under /uk, the UK item and seller host.
    QUrl ukBaseUrl() const;

    void setAuctions(const QList<Auction>& auctions);
    void addAuction(const Auction& auction);
    QList<Auction> auctions() const;
    std::optional<Auction> auction(qint64 number) const;

    // Replaces the wall clock, for tests that drive time.
    void setNow(std::function<QDateTime()> now);
    // Shifts the site's whole clock: pages, bids and the reference time, as if the visitor's clock were wrong.
    void setClockOffsetSeconds(qint64 seconds);
    // The site's present time: the clock plus the offset.
    QDateTime now() const;

    // A fault for every request, for one auction number (US and UK item and bid pages), or for one path such as
    // "/location5.php3/America/Los_Angeles". The narrowest one wins.
    void setFault(FaultMode mode);
    void setItemFault(qint64 number, FaultMode mode);
    void setPathFault(const QString& path, FaultMode mode);
    void clearFaults();
    // How long Slow waits and SlowTrickle spreads its answer; 4000 ms unless set.
    void setDelayMs(int ms);
    int delayMs() const;

    // Serves the page of one auction with fixture variations.
    void setItemPageOptions(qint64 number, const ItemPageOptions& options);
    // Without it, the reference-time pages carry no "Local Time".
    void setLocalTimeShown(bool shown);
    // The version the maker's page announces, "1.7.5".
    void setLatestVersion(const QString& version);
    QString latestVersion() const;

    // Requests received for a path ("/ws/eBayISAPI.dll": every item and bid page) or for a path with its query
    // ("/ws/eBayISAPI.dll?ViewItem&item=110000000001"), faulted ones included.
    int requestCount(const QString& target) const;
    void resetRequestCounts();

    // The most connections the site served at once: a connection counts from its request's arrival until its
    // answer is written whole or the connection ends. The page /stats shows it too ("connections at once: N"), with
    // the number of item pages asked for ("item pages asked: N").
    int maxConnectionsAtOnce() const;
    int connectionsNow() const;
    void resetConnectionStats();

Q_SIGNALS:
    // Each request as it arrives: its path, and its query behind a "?" when it has one.
    void requestReceived(const QString& target);

private:
    friend class SiteHttpServer;

    struct Reply
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        qint64 item = 0; // the auction number it concerns, for item faults
    };

    void addRoutes();
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket);
    void respond(const QHttpServerRequest& request, QTcpSocket* socket, const Reply& reply);
    void sendNow(const QHttpServerRequest& request, QTcpSocket* socket, const Reply& reply);
    // Counts the connection as served until the tracker, a child of the socket, is deleted.
    QObject* serving(QTcpSocket* socket);
    FaultMode faultFor(const QHttpServerRequest& request, const Reply& reply) const;

    Reply itemReply(const QHttpServerRequest& request, Layout layout) const;
    Reply itemReplyFor(qint64 number, Layout layout) const;
    Reply sellerReply(const QString& seller, Layout layout) const;
    Reply timeReply(City city) const;
    static Reply htmlReply(const QString& page, Layout layout = Layout::Us, int status = 200);

    std::unique_ptr<SiteHttpServer> m_server;
    quint16 m_port = 0;
    bool m_tls = false;
    QUrl m_redirectTo;
    QList<Auction> m_auctions;
    std::function<QDateTime()> m_clock;
    qint64 m_offsetSecs = 0;
    FaultMode m_fault = FaultMode::None;
    QHash<qint64, FaultMode> m_itemFaults;
    QHash<QString, FaultMode> m_pathFaults;
    int m_delayMs = 4000;
    QHash<qint64, ItemPageOptions> m_pageOptions;
    bool m_localTimeShown = true;
    QString m_latestVersion;
    QHash<QString, int> m_requestCounts;
    struct ConnectionStats
    {
        int now = 0;
        int most = 0;
    };
    // Shared with the sockets' answer trackers, which may outlive a request's handler.
    std::shared_ptr<ConnectionStats> m_connections = std::make_shared<ConnectionStats>();
};

} // namespace auctionsite

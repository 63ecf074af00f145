// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QUrl;
class QSslCertificate;
class ReadAhead;

// Why the last transfer to a host brought no answer from it: the reasons a user can act on, and Other for the rest.
enum class ReachFailure {
    None,
    CertificateUntrusted,
    CertificateOtherName,
    CertificateExpired,
    CertificateNotYetValid,
    // The TLS handshake failed without a certificate error (no common protocol or cipher, not TLS at all).
    SecureConnection,
    InsecureRedirect,
    // The site answered with an error status other than "not found" (which is an answer about the page).
    HttpStatus,
    NameNotFound,
    Refused,
    Reset,
    TimedOut,
    Proxy,
    Other,
};

// What the fetcher knows of one host (scheme, name and port) from its last finished transfer.
struct HostReach
{
    QString name;
    int port = 0;
    ReachFailure failure = ReachFailure::None;
    // The network error's number and text, with every certificate error named for a refused certificate.
    int errorCode = 0;
    QString detail;
    // For an error status, the status and its phrase ("503 Service Unavailable").
    QString answer;
    // The page whose transfer said so.
    QString address;
    // The fetcher's ReachSerial() when this record last changed or a transfer failed again, so a watcher can tell
    // which hosts to look at and that a failure was seen again.
    quint64 serial = 0;
};

// The one web page fetcher. FetchPage waits in a nested event loop, so ticks, clipboard notices and menu
// commands run while a page loads; a second caller during a transfer gets an empty page at once.
// A pass that knows its next pages can have them read ahead (see ReadAhead): they load meanwhile in the same
// network manager, on the same thread, and FetchPage hands them over as if it had fetched them itself.
class PageFetcher : public QObject
{
    Q_OBJECT

public:
    // HttpError still returns the body: a site may send a readable page with an error status.
    enum class Result { Ok, Busy, InvalidAddress, NetworkError, HttpError, TimedOut, TooLarge, Offline };

    explicit PageFetcher(QObject* parent = nullptr);
    ~PageFetcher() override;

    // The page body as text, or an empty text when no body could be had. With the pass's read-ahead, a page it
    // read ahead for that address is taken (waiting for it while it still arrives) instead of a new transfer.
    QString FetchPage(const QString& address, ReadAhead* ahead = nullptr);
    // True while a transfer a caller waits for is in flight. It ends with the transfer, even when the caller of
    // FetchPage has not yet resumed because other work runs inside its wait. Pages read ahead do not count.
    bool StillExecuting() const { return m_executing; }
    Result LastResult() const { return m_lastResult; }

    // Longest pause in the transfer before it is given up.
    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Longest whole transfer, however steadily data arrives.
    void SetDeadlineMs(int ms) { m_deadlineMs = ms; }
    void SetMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    // How long a page read ahead may wait for its pass; an older one is fetched again.
    void SetReadAheadLifetimeMs(int ms) { m_lifetimeMs = ms; }

    // Drops every page read ahead and ends their transfers (the site changed).
    void CancelReadAhead();

    // Certificate authorities trusted besides the system's (a private one of a test, a company's own). Certificate
    // errors are never ignored: a certificate that no trusted authority vouches for is refused.
    void AddCaCertificates(const QList<QSslCertificate>& certificates);
    // Every transfer through this proxy instead of the system's settings.
    void SetProxy(const QNetworkProxy& proxy);
    // While the system reports no network, no transfer to another machine is attempted: FetchPage answers Offline
    // at once.
    void SetNetworkAvailable(bool available);
    bool NetworkAvailable() const { return m_networkAvailable; }

    // Each host by "scheme://name:port", as its last finished transfer left it; a host reached again reads None.
    // A transfer counts for the host of the address asked for, wherever a redirect took it.
    const QHash<QString, HostReach>& Reach() const { return m_reach; }
    // Grows by one at each change of Reach() and at each failed transfer, so a watcher can tell whether to look
    // again.
    quint64 ReachSerial() const { return m_reachSerial; }
    // The key of the address's host in Reach().
    static QString HostKey(const QUrl& url);

    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr int DefaultDeadlineMs = 30000;
    static constexpr qint64 DefaultMaxBodyBytes = 8 * 1024 * 1024;
    static constexpr int DefaultReadAheadLifetimeMs = 30000;
    // The network manager opens at most this many connections to one host and queues the rest unseen, where the
    // deadline of a transfer would run while it has not started: read-ahead stays within it.
    static constexpr int ConnectionsPerHost = 6;

private:
    friend class ReadAhead;
    struct Transfer;

    Transfer* Find(const ReadAhead* owner, const QString& address) const;
    void Start(Transfer& transfer);
    void Finish(Transfer& transfer);
    // Records the host's reach after a transfer; true when a failure starts or changes.
    bool NoteReach(const Transfer& transfer, const QNetworkReply& reply, int status);
    bool UsesProxy(const QUrl& url) const;
    void Remove(Transfer* transfer);
    void Cancel(Transfer* transfer);
    void CancelOwnedBy(const ReadAhead* owner, const QSet<QString>* keep = nullptr);
    int Running(const QString& host) const;
    int Held(const ReadAhead* owner) const;
    // Starts what may start: waiting callers first, then the passes' next pages, within each host's limit.
    void Schedule();
    void ScheduleRound();

    QNetworkAccessManager* m_network;
    std::vector<std::unique_ptr<Transfer>> m_transfers;
    std::vector<ReadAhead*> m_passes;
    bool m_executing = false;
    bool m_scheduling = false;
    bool m_scheduleAgain = false;
    Result m_lastResult = Result::Ok;
    int m_timeoutMs = DefaultTimeoutMs;
    int m_deadlineMs = DefaultDeadlineMs;
    qint64 m_maxBodyBytes = DefaultMaxBodyBytes;
    int m_lifetimeMs = DefaultReadAheadLifetimeMs;
    // Made only when authorities are added: a configuration made at start would load the TLS library (several
    // megabytes) before any secure page is asked for.
    std::optional<QSslConfiguration> m_ssl;
    bool m_networkAvailable = true;
    QHash<QString, HostReach> m_reach;
    quint64 m_reachSerial = 0;
};

// The read-ahead of one pass, for the pass's lifetime: the pass announces the pages it will fetch, in its order,
// and hands itself to FetchPage. At most `limit` transfers to one host are in flight, the caller's own included,
// and at most `limit` pages are held; a page is requested once per pass. Its end cancels what it still holds.
// A limit of 1 reads nothing ahead.
class ReadAhead
{
public:
    ReadAhead(PageFetcher& fetcher, int limit);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The pages the pass will still fetch, from the next one on, in its order. Pages held for addresses no
    // longer listed (their rows went) are dropped.
    void Announce(const QStringList& addresses);
    int Limit() const { return m_limit; }
    // Whether the page of the address has arrived and waits here for the pass.
    bool Arrived(const QString& address) const;

private:
    friend class PageFetcher;
    PageFetcher& m_fetcher;
    int m_limit;
    // Announced, not yet requested.
    QStringList m_queue;
    // Requested by this pass, ahead or by the caller: never requested again by the read-ahead.
    QSet<QString> m_requested;
};

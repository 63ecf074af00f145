// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetcher.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "logging.h"
#include "textcodec.h"

namespace {

QByteArray CharsetOf(const QNetworkReply& reply)
{
    const QByteArray contentType = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9_.:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = charset.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

const char* ResultName(PageFetcher::Result result)
{
    switch (result) {
    case PageFetcher::Result::Ok:
        return "ok";
    case PageFetcher::Result::Busy:
        return "fetcher busy";
    case PageFetcher::Result::InvalidAddress:
        return "invalid address";
    case PageFetcher::Result::NetworkError:
        return "network error";
    case PageFetcher::Result::HttpError:
        return "HTTP error status";
    case PageFetcher::Result::TimedOut:
        return "timed out";
    case PageFetcher::Result::TooLarge:
        return "body too large";
    case PageFetcher::Result::Offline:
        return "no network";
    }
    return "";
}

// A site on this machine needs no network and no proxy.
bool OnThisMachine(const QString& host)
{
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// The system's proxy settings (the http_proxy, https_proxy and no_proxy variables and the desktop's settings), as
// other programs use them; an address on this machine is never sent through a proxy.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        if (OnThisMachine(query.peerHostName()))
            return {QNetworkProxy::NoProxy};
        return systemProxyForQuery(query);
    }
};

int DefaultPort(const QUrl& url)
{
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

// Transfers are counted per host: the scheme, the name and the port.
QString HostOf(const QUrl& url)
{
    return url.scheme() + QStringLiteral("://") + url.host() + u':' + QString::number(DefaultPort(url));
}

// A refused certificate's reason: a certificate no trusted authority vouches for is the first thing to tell, then
// one that has run out, then one for another name.
ReachFailure CertificateFailure(const QList<QSslError>& errors)
{
    // No certificate error: the handshake itself failed.
    if (errors.isEmpty())
        return ReachFailure::SecureConnection;
    bool expired = false;
    bool notYetValid = false;
    bool otherName = false;
    bool untrusted = false;
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::HostNameMismatch:
            otherName = true;
            break;
        case QSslError::CertificateExpired:
            expired = true;
            break;
        case QSslError::CertificateNotYetValid:
            notYetValid = true;
            break;
        default:
            untrusted = true;
            break;
        }
    }
    if (untrusted)
        return ReachFailure::CertificateUntrusted;
    if (expired)
        return ReachFailure::CertificateExpired;
    if (notYetValid)
        return ReachFailure::CertificateNotYetValid;
    return otherName ? ReachFailure::CertificateOtherName : ReachFailure::CertificateUntrusted;
}

} // namespace

// One GET with its own deadline and size limit. Its outcome is settled when the transfer ends, not when a caller
// resumes. The connections to the reply live in `context`, so dropping the transfer cuts them.
struct PageFetcher::Transfer
{
    QString address;
    QUrl url;
    QString host;
    // The pass that read it ahead; none once a caller took it or for a caller's own fetch.
    ReadAhead* owner = nullptr;
    // A caller waits for it in FetchPage.
    bool awaited = false;
    QEventLoop* loop = nullptr;
    QObject context;
    QPointer<QNetworkReply> reply;
    QTimer deadline;
    QByteArray body;
    // The certificate errors of its TLS handshake; never ignored, only named.
    QList<QSslError> sslErrors;
    bool started = false;
    bool done = false;
    bool tooLarge = false;
    bool deadlinePassed = false;
    Result result = Result::Ok;
    QString text;
    // When a page read ahead is too old to be used.
    QDeadlineTimer fresh;
};

PageFetcher::PageFetcher(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setProxyFactory(new SystemProxyFactory);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QString PageFetcher::HostKey(const QUrl& url)
{
    return HostOf(url);
}

void PageFetcher::AddCaCertificates(const QList<QSslCertificate>& certificates)
{
    // A configuration given a list of its own no longer looks into the system's store: the system's authorities
    // are taken into the list first, so the added ones come beside them rather than in their place.
    if (!m_ssl) {
        m_ssl = QSslConfiguration::defaultConfiguration();
        m_ssl->setCaCertificates(QSslConfiguration::systemCaCertificates());
    }
    m_ssl->setCaCertificates(m_ssl->caCertificates() + certificates);
}

void PageFetcher::SetProxy(const QNetworkProxy& proxy)
{
    // A proxy set on the manager takes the place of its factory.
    m_network->setProxy(proxy);
}

void PageFetcher::SetNetworkAvailable(bool available)
{
    m_networkAvailable = available;
}

bool PageFetcher::UsesProxy(const QUrl& url) const
{
    if (m_network->proxy().type() != QNetworkProxy::DefaultProxy)
        return m_network->proxy().type() != QNetworkProxy::NoProxy;
    QNetworkProxyFactory* factory = m_network->proxyFactory();
    if (!factory)
        return false;
    const QList<QNetworkProxy> proxies = factory->queryProxy(QNetworkProxyQuery(url));
    return !proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy;
}

PageFetcher::~PageFetcher()
{
    // Transfers first: their replies belong to the network manager, which goes with this object.
    while (!m_transfers.empty())
        Cancel(m_transfers.back().get());
    for (ReadAhead* pass : m_passes)
        pass->m_queue.clear();
}

QString PageFetcher::FetchPage(const QString& address, ReadAhead* ahead)
{
    if (m_executing) {
        m_lastResult = Result::Busy;
        qCDebug(lcNet) << "refused while another transfer runs:" << address;
        return QString();
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        m_lastResult = Result::InvalidAddress;
        qCWarning(lcNet) << "not a web address:" << address;
        return QString();
    }
    if (!m_networkAvailable && !OnThisMachine(url.host())) {
        m_lastResult = Result::Offline;
        return QString();
    }

    Transfer* transfer = nullptr;
    if (ahead) {
        transfer = Find(ahead, address);
        if (transfer && transfer->done && transfer->fresh.hasExpired()) {
            qCDebug(lcNet) << "page read ahead is too old, fetching it again:" << address;
            Remove(transfer);
            transfer = nullptr;
        }
        ahead->m_queue.removeAll(address);
        ahead->m_requested.insert(address);
    }
    if (!transfer) {
        auto made = std::make_unique<Transfer>();
        made->address = address;
        made->url = url;
        made->host = HostOf(url);
        transfer = made.get();
        m_transfers.push_back(std::move(made));
    }
    transfer->owner = nullptr;
    transfer->awaited = true;
    m_executing = !transfer->done;
    // A fetch of its own waits for a free place among the host's transfers; the pass's next pages follow it.
    Schedule();
    if (!transfer->done) {
        QEventLoop loop;
        transfer->loop = &loop;
        loop.exec();
    }
    m_lastResult = transfer->result;
    QString text = std::move(transfer->text);
    Remove(transfer);
    return text;
}

void PageFetcher::CancelReadAhead()
{
    for (ReadAhead* pass : m_passes) {
        pass->m_queue.clear();
        CancelOwnedBy(pass);
    }
}

PageFetcher::Transfer* PageFetcher::Find(const ReadAhead* owner, const QString& address) const
{
    for (const auto& transfer : m_transfers) {
        if (transfer->owner == owner && transfer->address == address)
            return transfer.get();
    }
    return nullptr;
}

int PageFetcher::Running(const QString& host) const
{
    return static_cast<int>(std::count_if(m_transfers.cbegin(), m_transfers.cend(), [&host](const auto& t) {
        return t->started && !t->done && t->host == host;
    }));
}

int PageFetcher::Held(const ReadAhead* owner) const
{
    return static_cast<int>(
        std::count_if(m_transfers.cbegin(), m_transfers.cend(), [owner](const auto& t) { return t->owner == owner; }));
}

void PageFetcher::Schedule()
{
    // A transfer that ends at once inside Start asks for another round rather than nesting one.
    if (m_scheduling) {
        m_scheduleAgain = true;
        return;
    }
    m_scheduling = true;
    do {
        m_scheduleAgain = false;
        ScheduleRound();
    } while (m_scheduleAgain);
    m_scheduling = false;
}

void PageFetcher::ScheduleRound()
{
    // The highest limit of the open passes bounds every host; without a pass nothing is read ahead and a
    // caller's fetch never meets another transfer.
    int limit = 1;
    for (const ReadAhead* pass : m_passes)
        limit = std::max(limit, pass->m_limit);
    // By index: a start may add to the list.
    for (std::size_t i = 0; i < m_transfers.size(); ++i) {
        Transfer& transfer = *m_transfers[i];
        if (transfer.awaited && !transfer.started) {
            const int running = Running(transfer.host);
            if (running == 0 || running < limit)
                Start(transfer);
        }
    }
    for (ReadAhead* pass : m_passes) {
        while (!pass->m_queue.isEmpty() && Held(pass) < pass->m_limit) {
            const QString address = pass->m_queue.first();
            const QUrl url(address, QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
                // Left to the caller's own fetch, which reports it as always.
                pass->m_queue.removeFirst();
                continue;
            }
            const QString host = HostOf(url);
            if (Running(host) >= pass->m_limit || (!m_networkAvailable && !OnThisMachine(url.host())))
                break;
            pass->m_queue.removeFirst();
            pass->m_requested.insert(address);
            auto made = std::make_unique<Transfer>();
            made->address = address;
            made->url = url;
            made->host = host;
            made->owner = pass;
            Transfer& transfer = *made;
            m_transfers.push_back(std::move(made));
            Start(transfer);
        }
    }
}

void PageFetcher::Start(Transfer& transfer)
{
    transfer.started = true;
    QNetworkRequest request(transfer.url);
    request.setTransferTimeout(m_timeoutMs);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);
    transfer.reply = m_network->get(request);
    QNetworkReply* reply = transfer.reply;
    connect(reply, &QNetworkReply::sslErrors, &transfer.context,
            [&transfer](const QList<QSslError>& errors) { transfer.sslErrors += errors; });
    transfer.deadline.setSingleShot(true);
    connect(&transfer.deadline, &QTimer::timeout, &transfer.context, [&transfer] {
        transfer.deadlinePassed = true;
        if (transfer.reply)
            transfer.reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, &transfer.context, [this, &transfer] {
        transfer.body.append(transfer.reply->readAll());
        if (transfer.body.size() > m_maxBodyBytes) {
            transfer.tooLarge = true;
            transfer.body.clear();
            transfer.reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, &transfer.context, [this, &transfer] { Finish(transfer); });
    if (reply->isFinished())
        Finish(transfer);
    else
        transfer.deadline.start(m_deadlineMs);
}

void PageFetcher::Finish(Transfer& transfer)
{
    if (transfer.done)
        return;
    transfer.done = true;
    transfer.deadline.stop();
    QNetworkReply& reply = *transfer.reply;
    if (!transfer.tooLarge && reply.isOpen())
        transfer.body.append(reply.readAll());
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply.error();
    Result result = Result::Ok;
    if (transfer.tooLarge || transfer.body.size() > m_maxBodyBytes)
        result = Result::TooLarge;
    else if (transfer.deadlinePassed || error == QNetworkReply::OperationCanceledError ||
             error == QNetworkReply::TimeoutError)
        result = Result::TimedOut;
    else if (status >= 400)
        result = Result::HttpError;
    else if (error != QNetworkReply::NoError)
        result = Result::NetworkError;
    // An error status still brings a page; whether it is one the caller can use is the caller's to read.
    if (result == Result::Ok || result == Result::HttpError)
        transfer.text = DecodeBody(transfer.body, CharsetOf(reply));
    transfer.body = QByteArray();
    transfer.result = result;
    // A host out of reach is warned of when that starts, not at every page that then fails the same way.
    if (NoteReach(transfer, reply, status) ||
        (result != Result::Ok && m_reach.value(HostOf(transfer.url)).failure == ReachFailure::None))
        qCWarning(lcNet).nospace() << "fetch of " << transfer.address << " failed: " << ResultName(result)
                                   << " (status " << status << ", " << reply.errorString() << ")";
    else if (result != Result::Ok)
        qCDebug(lcNet).nospace() << "fetch of " << transfer.address << " failed: " << ResultName(result);
    reply.deleteLater();
    transfer.reply = nullptr;
    transfer.fresh = QDeadlineTimer(m_lifetimeMs);
    if (transfer.awaited) {
        m_executing = false;
        if (transfer.loop)
            transfer.loop->quit();
    }
    Schedule();
}

bool PageFetcher::NoteReach(const Transfer& transfer, const QNetworkReply& reply, int status)
{
    const QNetworkReply::NetworkError error = reply.error();
    ReachFailure failure = ReachFailure::None;
    if (transfer.tooLarge) {
        // The site answered; a page too large to take is not a host out of reach.
    } else if (transfer.deadlinePassed || error == QNetworkReply::TimeoutError ||
               error == QNetworkReply::OperationCanceledError) {
        failure = ReachFailure::TimedOut;
    } else if (error == QNetworkReply::SslHandshakeFailedError) {
        failure = CertificateFailure(transfer.sslErrors);
    } else if (error == QNetworkReply::InsecureRedirectError) {
        failure = ReachFailure::InsecureRedirect;
    } else if (error == QNetworkReply::HostNotFoundError) {
        failure = ReachFailure::NameNotFound;
    } else if (error == QNetworkReply::ConnectionRefusedError) {
        failure = ReachFailure::Refused;
    } else if (error == QNetworkReply::RemoteHostClosedError && status == 0) {
        failure = ReachFailure::Reset;
    } else if (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError) {
        failure = ReachFailure::Proxy;
    } else if ((status == 502 || status == 504) && UsesProxy(reply.url())) {
        // Through a proxy these answers are the proxy's own: it could not get the page from the site.
        failure = ReachFailure::Proxy;
    } else if (status >= 400 && status != 404) {
        // The site is there but will not give the page (refused, overloaded, broken): a 404 is an answer about the
        // page, and the caller reads it.
        failure = ReachFailure::HttpStatus;
    } else if (status == 0 && error != QNetworkReply::NoError) {
        // A tunnel the proxy would not open (its CONNECT answered with an error status) comes as a plain network
        // error: through a proxy, a failure with no more precise name is the proxy's.
        failure =
            UsesProxy(reply.url().isEmpty() ? transfer.url : reply.url()) ? ReachFailure::Proxy : ReachFailure::Other;
    }
    // The outcome is the host's that was asked for, wherever a redirect took the transfer: that is the host the
    // user set and the one whose outage a later success clears. Where the redirect went is told in the detail.
    const QUrl& url = transfer.url;
    const QString key = HostOf(url);
    HostReach reach;
    reach.name = url.host();
    reach.port = DefaultPort(url);
    reach.failure = failure;
    reach.address = transfer.address;
    if (failure != ReachFailure::None) {
        reach.errorCode = static_cast<int>(error);
        QStringList texts;
        for (const QSslError& sslError : transfer.sslErrors)
            texts.append(sslError.errorString());
        reach.detail = texts.isEmpty() ? reply.errorString() : texts.join(QStringLiteral("; "));
        if (failure == ReachFailure::HttpStatus)
            reach.answer = (QString::number(status) + u' ' +
                            reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                               .trimmed();
        if (!reply.url().isEmpty() && HostOf(reply.url()) != key)
            reach.detail += QStringLiteral(" after a redirect to ") + HostOf(reply.url());
    }
    const auto known = m_reach.find(key);
    if (known == m_reach.end()
            ? failure == ReachFailure::None
            : known->failure == failure && known->detail == reach.detail && known->answer == reach.answer) {
        // The same failure again: nothing new to tell, but a watcher learns that it was seen again.
        if (failure != ReachFailure::None)
            known->serial = ++m_reachSerial;
        return false;
    }
    reach.serial = ++m_reachSerial;
    m_reach.insert(key, reach);
    return failure != ReachFailure::None;
}

void PageFetcher::Remove(Transfer* transfer)
{
    const auto it =
        std::find_if(m_transfers.begin(), m_transfers.end(), [transfer](const auto& t) { return t.get() == transfer; });
    if (it != m_transfers.end())
        m_transfers.erase(it);
}

void PageFetcher::Cancel(Transfer* transfer)
{
    // Taken out first, so the abort's own finished signal meets no handler and nothing of it stays behind.
    QPointer<QNetworkReply> reply = transfer->reply;
    Remove(transfer);
    if (reply) {
        reply->abort();
        reply->deleteLater();
    }
}

void PageFetcher::CancelOwnedBy(const ReadAhead* owner, const QSet<QString>* keep)
{
    std::vector<Transfer*> dropped;
    for (const auto& transfer : m_transfers) {
        if (transfer->owner == owner && (!keep || !keep->contains(transfer->address)))
            dropped.push_back(transfer.get());
    }
    for (Transfer* transfer : dropped) {
        qCDebug(lcNet) << "read-ahead of" << transfer->address << "cancelled";
        Cancel(transfer);
    }
    if (!dropped.empty())
        Schedule();
}

ReadAhead::ReadAhead(PageFetcher& fetcher, int limit)
    : m_fetcher(fetcher)
    , m_limit(std::clamp(limit, 1, PageFetcher::ConnectionsPerHost))
{
    m_fetcher.m_passes.push_back(this);
}

ReadAhead::~ReadAhead()
{
    m_queue.clear();
    auto& passes = m_fetcher.m_passes;
    passes.erase(std::remove(passes.begin(), passes.end(), this), passes.end());
    m_fetcher.CancelOwnedBy(this);
}

bool ReadAhead::Arrived(const QString& address) const
{
    const PageFetcher::Transfer* transfer = m_fetcher.Find(this, address);
    return transfer && transfer->done;
}

void ReadAhead::Announce(const QStringList& addresses)
{
    if (m_limit <= 1)
        return;
    QSet<QString> wanted;
    m_queue.clear();
    for (const QString& address : addresses) {
        if (wanted.contains(address))
            continue;
        wanted.insert(address);
        if (!m_requested.contains(address))
            m_queue.append(address);
    }
    m_fetcher.CancelOwnedBy(this, &wanted);
    m_fetcher.Schedule();
}

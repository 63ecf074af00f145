// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetcher.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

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
    }
    return "";
}

// The system's proxy settings (the http_proxy, https_proxy and no_proxy variables and the desktop's settings), as
// other programs use them; an address on this machine is never sent through a proxy.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QString host = query.peerHostName();
        if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
            return {QNetworkProxy::NoProxy};
        return systemProxyForQuery(query);
    }
};

} // namespace

PageFetcher::PageFetcher(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setProxyFactory(new SystemProxyFactory);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

PageFetcher::~PageFetcher() = default;

QString PageFetcher::FetchPage(const QString& address)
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

    m_executing = true;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    QPointer<QNetworkReply> reply = m_network->get(request);

    // The outcome is settled when the transfer ends, not when this call resumes: other work running inside the
    // wait may hold this frame for a long time, and the fetcher must be free for it meanwhile.
    QByteArray body;
    bool tooLarge = false;
    bool deadlinePassed = false;
    bool done = false;
    Result result = Result::Ok;
    QString text;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply, [&] {
        deadlinePassed = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body.append(reply->readAll());
        if (body.size() > m_maxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    const auto finish = [&] {
        if (done)
            return;
        done = true;
        deadline.stop();
        if (!tooLarge)
            body.append(reply->readAll());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        if (tooLarge || body.size() > m_maxBodyBytes)
            result = Result::TooLarge;
        else if (deadlinePassed || error == QNetworkReply::OperationCanceledError ||
                 error == QNetworkReply::TimeoutError)
            result = Result::TimedOut;
        else if (status >= 400)
            result = Result::HttpError;
        else if (error != QNetworkReply::NoError)
            result = Result::NetworkError;
        // An error status still brings a page; whether it is one the caller can use is the caller's to read.
        if (result == Result::Ok || result == Result::HttpError)
            text = DecodeBody(body, CharsetOf(*reply));
        if (result != Result::Ok)
            qCWarning(lcNet).nospace() << "fetch of " << address << " failed: " << ResultName(result) << " (status "
                                       << status << ", " << reply->errorString() << ")";
        m_executing = false;
        reply->deleteLater();
        loop.quit();
    };
    connect(reply, &QNetworkReply::finished, &loop, finish);
    if (reply->isFinished()) {
        finish();
    } else {
        deadline.start(m_deadlineMs);
        loop.exec();
    }
    m_lastResult = result;
    return text;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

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

} // namespace

PageFetcher::PageFetcher(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

PageFetcher::~PageFetcher() = default;

QString PageFetcher::FetchPage(const QString& address)
{
    if (m_executing) {
        m_lastResult = Result::Busy;
        return QString();
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        m_lastResult = Result::InvalidAddress;
        return QString();
    }

    m_executing = true;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = m_network->get(request);

    QByteArray body;
    bool tooLarge = false;
    QEventLoop loop;
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body.append(reply->readAll());
        if (body.size() > m_maxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    if (!tooLarge)
        body.append(reply->readAll());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString text;
    if (tooLarge || body.size() > m_maxBodyBytes)
        m_lastResult = Result::TooLarge;
    else if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        m_lastResult = Result::TimedOut;
    else if (reply->error() != QNetworkReply::NoError)
        m_lastResult = status >= 400 ? Result::HttpError : Result::NetworkError;
    else if (status >= 400)
        m_lastResult = Result::HttpError;
    else {
        m_lastResult = Result::Ok;
        text = DecodeBody(body, CharsetOf(*reply));
    }
    reply->deleteLater();
    m_executing = false;
    return text;
}

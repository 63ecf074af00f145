// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;

// The one web page fetcher. FetchPage waits in a nested event loop, so ticks, clipboard notices and menu
// commands run while a page loads; a second caller during a transfer gets an empty page at once.
class PageFetcher : public QObject
{
    Q_OBJECT

public:
    enum class Result { Ok, Busy, InvalidAddress, NetworkError, HttpError, TimedOut, TooLarge };

    explicit PageFetcher(QObject* parent = nullptr);
    ~PageFetcher() override;

    // The page body as text, or an empty text when the fetch fails in any way.
    QString FetchPage(const QString& address);
    bool StillExecuting() const { return m_executing; }
    Result LastResult() const { return m_lastResult; }

    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
    void SetMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qint64 DefaultMaxBodyBytes = 8 * 1024 * 1024;

private:
    QNetworkAccessManager* m_network;
    bool m_executing = false;
    Result m_lastResult = Result::Ok;
    int m_timeoutMs = DefaultTimeoutMs;
    qint64 m_maxBodyBytes = DefaultMaxBodyBytes;
};

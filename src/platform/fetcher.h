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
    // HttpError still returns the body: a site may send a readable page with an error status.
    enum class Result { Ok, Busy, InvalidAddress, NetworkError, HttpError, TimedOut, TooLarge };

    explicit PageFetcher(QObject* parent = nullptr);
    ~PageFetcher() override;

    // The page body as text, or an empty text when no body could be had.
    QString FetchPage(const QString& address);
    // True while a transfer is in flight. It ends with the transfer, even when the caller of FetchPage has not
    // yet resumed because other work runs inside its wait.
    bool StillExecuting() const { return m_executing; }
    Result LastResult() const { return m_lastResult; }

    // Longest pause in the transfer before it is given up.
    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Longest whole transfer, however steadily data arrives.
    void SetDeadlineMs(int ms) { m_deadlineMs = ms; }
    void SetMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr int DefaultDeadlineMs = 30000;
    static constexpr qint64 DefaultMaxBodyBytes = 8 * 1024 * 1024;

private:
    QNetworkAccessManager* m_network;
    bool m_executing = false;
    Result m_lastResult = Result::Ok;
    int m_timeoutMs = DefaultTimeoutMs;
    int m_deadlineMs = DefaultDeadlineMs;
    qint64 m_maxBodyBytes = DefaultMaxBodyBytes;
};

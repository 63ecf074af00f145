// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/regional.h"

struct AppContext;
struct ItemPage;

// One reading of an auction: what its page said at a moment. Times are UTC.
struct HistorySample
{
    qint64 number = 0;
    QString site; // "US" or "UK"
    QDateTime time;
    Money highBid = 0;
    int bids = 0;
    QDateTime ends; // invalid when the page gave no end time
    QString title;
    bool final = false; // the reading that found the auction ended

    // The values whose change makes a new sample.
    bool SameBidding(const HistorySample& other) const
    {
        return highBid == other.highBid && bids == other.bids && ends == other.ends && final == other.final;
    }
};

inline const QString HistoryFileName = QStringLiteral("History.sqlite");
// Days the samples of an auction that is in no group any more are kept, counted from its last sample.
inline const QString HistoryDaysKey = QStringLiteral("HISTORYDAYS");
constexpr int DefaultHistoryDays = 180;

// The price history store: "History.sqlite", SQLite through Qt SQL in write-ahead mode. A sample is kept when the
// bidding differs from the auction's last sample. Samples recorded while a pass is open are written together in
// one transaction when it closes, and the write-ahead log is then checkpointed so that a copy of the file is
// current; outside a pass each is written at once. A store locked by another program (a backup, the sqlite3 tool,
// a second session) keeps its samples and tries again at the next pass or tick: outside a pass it is tried at most
// once per tick, so the readings of one tick cost one wait and one failure between them. Only BusyPassLimit
// failures in a row, or any other failure, switch it off for the rest of the run (SwitchedOff, once). Nothing is
// ever thrown at the caller.
class QSqlQuery;

class HistoryStore : public QObject
{
    Q_OBJECT

public:
    static constexpr int SchemaVersion = 1;
    // Passes in a row that may find the store locked before history is switched off.
    static constexpr int BusyPassLimit = 3;

    explicit HistoryStore(QObject* parent = nullptr);
    ~HistoryStore() override;

    // Opens the store at path, creating it when missing. A damaged file is moved aside as "<path>.damaged" and a
    // new store begun. False (and off, with the reason) when it cannot be opened.
    bool Open(const QString& path);
    // Opens the store at path when it is first used (a reading, a pass, an auction's readings) rather than now,
    // so that a start pays nothing for it; then runs opened. Until then it counts as on.
    void OpenWhenUsed(const QString& path, std::function<void()> opened);
    bool Enabled() const { return m_open || m_deferred; }
    QString Path() const { return m_path; }
    QString OffReason() const { return m_offReason; }
    // The last Open found the file damaged and moved it aside.
    bool MovedAside() const { return m_movedAside; }
    // The store was locked when it was to be opened; each pass tries again.
    bool WaitingForLock() const { return m_waitingOpen; }

    // Keeps the sample when its bidding differs from the auction's last one (always the first and the final
    // one). True when it was kept.
    bool Record(const HistorySample& sample);
    // The tick the following writes outside a pass belong to (any value that differs from one tick to the
    // next). A new tick writes what an earlier one left waiting for a lock.
    void SetTick(quint64 tick);
    // Samples recorded until EndPass are written in one transaction.
    void BeginPass();
    void EndPass();

    // The auction's samples, oldest first, including those not yet written.
    QList<HistorySample> Samples(qint64 number);
    // Deletes the samples of auctions outside listed whose last sample is older than keepDays before now.
    // Returns the number of auctions pruned.
    int Prune(const QSet<qint64>& listed, const QDateTime& nowUtc, int keepDays);
    // Ends the connection; the store is off until opened again.
    void Close();
    // Writes what is waiting, then closes.
    void Finish();

signals:
    // A sample was kept for the auction.
    void SampleAdded(qint64 number);
    // The store failed and history is off for the run.
    void SwitchedOff(const QString& reason);

private:
    // Opens a store left for its first use; true when it is open.
    bool EnsureOpen();
    bool OpenConnection(QString* reason, bool* damaged, bool* busy);
    bool Flush();
    // Writes what waits outside a pass, unless this tick already found the store locked.
    void FlushOutsidePass();
    // A try that found the store locked: true while it may be tried again.
    bool BusyAgain(const QString& reason);
    void Checkpoint();
    // The database steps; each gives the error text, empty when it went through.
    QString WritePending(bool* busy);
    QString DeleteStale(const QSet<qint64>& listed, qint64 cutoff, QList<qint64>* stale);
    void Fail(const QString& reason);
    std::optional<HistorySample> LastSample(qint64 number);

    QString m_connection;
    QString m_path;
    bool m_open = false;
    bool m_failed = false;
    bool m_movedAside = false;
    bool m_waitingOpen = false;
    bool m_deferred = false;
    std::function<void()> m_opened;
    bool m_readBusy = false;
    int m_busyTries = 0;
    quint64 m_tick = 0;
    // The tick in which a write outside a pass found the store locked: no more tries until the next.
    std::optional<quint64> m_lockedTick;
    QString m_offReason;
    int m_passDepth = 0;
    QList<HistorySample> m_pending;
    // The last sample of each auction seen this run, so that a pass reads the store once per auction.
    QHash<qint64, HistorySample> m_last;
    // Auctions whose last sample was looked up in the store (some have none).
    QSet<qint64> m_known;
    // Auctions with samples in the store when it was opened.
    QSet<qint64> m_inStore;
    // Statements a pass runs for every row, prepared once per connection.
    std::unique_ptr<QSqlQuery> m_lastQuery;
    std::unique_ptr<QSqlQuery> m_insertQuery;
};

// Moves a wall-clock value (naive, as Clock gives it) to UTC through the local zone.
QDateTime WallToUtc(const QDateTime& wall);
// The site of the chosen country, as samples name it ("US" or "UK").
QString SiteName(const AppContext& ctx);
// The corrected now (the site's wall-clock time) as a real moment: read in the site's zone, the hour that repeats
// when the clocks go back settled by the computer's own clock.
QDateTime SiteNowUtc(const AppContext& ctx);
// An end time as the list or a page states it (the site's wall-clock time) as a real moment; zone is the
// abbreviation printed with it, when known.
QDateTime SiteEndUtc(const AppContext& ctx, const QDateTime& wall, QStringView zone = {});
// The sample a page makes for an auction: the time is the corrected now, the end time the page's; both read in
// the site's zone and stored in UTC.
HistorySample SampleFromPage(const AppContext& ctx, qint64 number, const ItemPage& page, bool final);
// Keeps the page's sample when history is on (see HistoryStore::Record).
void RecordHistory(AppContext& ctx, double number, const ItemPage& page, bool final);
// Marks an update pass for its lifetime: its samples are written in one transaction.
class HistoryPass
{
public:
    explicit HistoryPass(AppContext& ctx);
    ~HistoryPass();
    HistoryPass(const HistoryPass&) = delete;
    HistoryPass& operator=(const HistoryPass&) = delete;

private:
    HistoryStore* m_store;
};

// Every auction number in the group files of the data folder.
QSet<qint64> NumbersInGroups(const AppContext& ctx);
// Makes the store of the data folder ctx.history, to be opened and pruned at its first use; a store that cannot
// be used is reported once (status text and error log) and left off. Reports later failures the same way.
void StartHistory(AppContext& ctx, HistoryStore& store);
// The one notice of history being off.
QString HistoryOffText(const QString& reason);

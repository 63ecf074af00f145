// SPDX-License-Identifier: GPL-3.0-or-later
#include "history.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <utility>

#include "core/pages/pagereader.h"
#include "core/pages/sitetime.h"
#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/groupfile.h"
#include "core/storage/settings.h"
#include "core/storage/storagefiles.h"
#include "platform/clock.h"
#include "platform/logging.h"

namespace {

// Another program's lock is waited for this long before the store gives up, so a locked store never holds up
// the watch noticeably.
constexpr int BusyTimeoutMs = 250;
// Read limit for each group file read by NumbersInGroups.
constexpr qint64 MaxGroupFileBytes = 8 * 1024 * 1024;

// Schema 1. Times are whole seconds since 1970 UTC; amounts are ten-thousandths of the site's currency.
const char* const SchemaStatements[] = {
    "CREATE TABLE samples ("
    " id INTEGER PRIMARY KEY,"
    " item INTEGER NOT NULL,"
    " site TEXT NOT NULL,"
    " time INTEGER NOT NULL,"
    " high_bid INTEGER NOT NULL,"
    " bids INTEGER NOT NULL,"
    " ends INTEGER,"
    " title TEXT NOT NULL,"
    " final INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX samples_by_item ON samples (item, time)",
};

// The column order fixes the value positions read in SampleFromQuery and the bind positions used
// in WritePending.
const QString SampleColumns = QStringLiteral("item, site, time, high_bid, bids, ends, title, final");

// Incremented by each store's constructor, so each store gets its own named Qt connection.
int ConnectionSerial = 0;

// SQLite's primary result code: the low byte of the (possibly extended) code Qt reports.
int PrimaryCode(const QSqlError& error)
{
    // A non-numeric code gives -1, which none of the busy or damage codes match. For example, an
    // extended code of 517 gives 517 & 0xff = 5, which IsBusy counts as busy.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// Another connection holds the lock the step needs.
bool IsBusy(const QSqlError& error)
{
    constexpr int Busy = 5;
    constexpr int Locked = 6;
    const int code = PrimaryCode(error);
    return code == Busy || code == Locked;
}

bool IsDamage(const QSqlError& error)
{
    constexpr int Corrupt = 11;
    constexpr int NotADatabase = 26;
    const int code = PrimaryCode(error);
    return code == Corrupt || code == NotADatabase;
}

QString Describe(const QSqlError& error)
{
    // The driver's own text is preferred; Qt's general text is used only when the driver gave
    // none.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

// Values are taken by position in SampleColumns order. A null end leaves ends as an invalid
// QDateTime.
HistorySample SampleFromQuery(const QSqlQuery& q)
{
    HistorySample s;
    s.number = q.value(0).toLongLong();
    s.site = q.value(1).toString();
    s.time = QDateTime::fromSecsSinceEpoch(q.value(2).toLongLong(), QTimeZone::utc());
    s.highBid = q.value(3).toLongLong();
    s.bids = q.value(4).toInt();
    if (!q.value(5).isNull())
        s.ends = QDateTime::fromSecsSinceEpoch(q.value(5).toLongLong(), QTimeZone::utc());
    s.title = q.value(6).toString();
    s.final = q.value(7).toInt() != 0;
    return s;
}

// Moves the damaged store and its journal files aside, replacing an older copy.
void MoveAside(const QString& path)
{
    // For the main file and each journal suffix, any older kept copy is removed first. If the
    // rename fails, the file is deleted, so the reopen still starts a fresh store.
    const QString kept = path + QStringLiteral(".damaged");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(kept + suffix);
        if (QFile::exists(path + suffix) && !QFile::rename(path + suffix, kept + suffix))
            QFile::remove(path + suffix);
    }
    qCWarning(lcStorage) << "the price history store was damaged; kept as" << kept;
}

} // namespace

HistoryStore::HistoryStore(QObject* parent)
    : QObject(parent)
    , m_connection(QStringLiteral("talvon-history-%1").arg(++ConnectionSerial))
{
}

HistoryStore::~HistoryStore()
{
    Finish();
}

// Pending samples are written only while the store is open; the store is closed either way.
void HistoryStore::Finish()
{
    if (m_open && !m_pending.isEmpty())
        Flush();
    Close();
}

void HistoryStore::Close()
{
    m_open = false;
    // A store closed (at the end of a run, say) is not opened by a later use.
    m_deferred = false;
    // The cached queries are released and the database handle goes out of scope in its own block
    // before removeDatabase, so no query or handle still holds the connection.
    m_lastQuery.reset();
    m_insertQuery.reset();
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Only records the path and the callback. The store is opened by the first EnsureOpen call (from
// Record, Samples or an outermost BeginPass).
void HistoryStore::OpenWhenUsed(const QString& path, std::function<void()> opened)
{
    Close();
    m_path = path;
    m_failed = false;
    m_offReason.clear();
    m_deferred = true;
    m_opened = std::move(opened);
}

bool HistoryStore::EnsureOpen()
{
    // Only the first call after OpenWhenUsed tries to open. std::exchange clears the callback
    // before it runs, so it runs at most once, and only when Open succeeded.
    if (m_deferred) {
        m_deferred = false;
        if (Open(m_path) && m_opened)
            std::exchange(m_opened, {})();
    }
    return m_open;
}

// Every cache and retry count is reset, because a reopened store may hold different items. A
// damaged file gets one more try after it is moved aside.
bool HistoryStore::Open(const QString& path)
{
    Close();
    m_deferred = false;
    m_path = path;
    m_failed = false;
    m_movedAside = false;
    m_waitingOpen = false;
    m_readBusy = false;
    m_busyTries = 0;
    m_lockedTick.reset();
    m_offReason.clear();
    m_pending.clear();
    m_last.clear();
    m_known.clear();
    m_inStore.clear();
    QString reason;
    bool damaged = false;
    bool busy = false;
    if (!OpenConnection(&reason, &damaged, &busy) && damaged) {
        Close();
        MoveAside(path);
        m_movedAside = true;
        damaged = false;
        OpenConnection(&reason, &damaged, &busy);
    }
    // A store that is only busy waits for BeginPass to retry, within BusyPassLimit; any other
    // failure switches history off.
    if (!m_open) {
        Close();
        // Locked for the moment by another program: the next pass opens it.
        if (busy && BusyAgain(reason))
            m_waitingOpen = true;
        else
            Fail(reason);
        return false;
    }
    return true;
}

// Counts consecutive busy results. The try that brings the count to BusyPassLimit switches history
// off. The count is reset by an open in BeginPass and by a successful Flush.
bool HistoryStore::BusyAgain(const QString& reason)
{
    if (++m_busyTries < BusyPassLimit) {
        qCInfo(lcStorage)
            << "the price history store is locked by another program; trying again at the next pass or tick:" << reason;
        return true;
    }
    Fail(QStringLiteral("the store was locked by another program %1 times in a row (%2)").arg(m_busyTries).arg(reason));
    return false;
}

// Steps run in this order: open, integrity check, WAL mode, sync level, schema version, schema
// creation when the version is 0, then the item set. Each failure fills in reason, damaged and
// busy for the caller and leaves the connection registered, so the caller must Close.
bool HistoryStore::OpenConnection(QString* reason, bool* damaged, bool* busy)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // SQLite then waits up to BusyTimeoutMs for a lock before it reports busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open()) {
        *reason = Describe(db.lastError());
        *damaged = IsDamage(db.lastError());
        *busy = IsBusy(db.lastError());
        return false;
    }
    QSqlQuery q(db);
    const auto run = [&](const QString& statement) {
        if (q.exec(statement))
            return true;
        *reason = Describe(q.lastError());
        *damaged = IsDamage(q.lastError());
        *busy = IsBusy(q.lastError());
        return false;
    };
    // The check reads every page, so a cut or scribbled file is found here rather than half-way through a pass.
    if (!run(QStringLiteral("PRAGMA quick_check")))
        return false;
    // A sound file returns a single row "ok"; any other first row describes the damage.
    if (q.next() && q.value(0).toString() != QStringLiteral("ok")) {
        *reason = QStringLiteral("damaged: ") + q.value(0).toString();
        *damaged = true;
        return false;
    }
    if (!run(QStringLiteral("PRAGMA journal_mode=WAL")))
        return false;
    if (!q.next() || q.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0) {
        *reason = QStringLiteral("the write-ahead journal cannot be used");
        return false;
    }
    // Write-ahead with normal syncing: a killed process loses nothing committed, a lost power at most the last
    // pass, and the file always opens.
    if (!run(QStringLiteral("PRAGMA synchronous=NORMAL")) || !run(QStringLiteral("PRAGMA user_version")))
        return false;
    // Version 0 is a store with no schema yet.
    const int version = q.next() ? q.value(0).toInt() : 0;
    if (version > SchemaVersion) {
        *reason = QStringLiteral("the store was written by a newer version of Talvon");
        return false;
    }
    // The user_version is set in the same transaction as the tables, so a schema left half made by
    // a failure is never taken as complete.
    if (version == 0) {
        if (!db.transaction()) {
            *reason = Describe(db.lastError());
            return false;
        }
        for (const char* statement : SchemaStatements) {
            if (!run(QString::fromLatin1(statement))) {
                db.rollback();
                return false;
            }
        }
        if (!run(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion)) || !db.commit()) {
            // A failed commit leaves no query error, so the reason is then taken from the
            // database.
            if (reason->isEmpty())
                *reason = Describe(db.lastError());
            db.rollback();
            return false;
        }
    }
    // The auctions the store holds, so that an auction it has never seen costs no query when first read.
    if (!run(QStringLiteral("SELECT DISTINCT item FROM samples")))
        return false;
    // Fills m_inStore, which LastSample uses to skip the query for items with no samples.
    while (q.next())
        m_inStore.insert(q.value(0).toLongLong());
    m_open = true;
    return true;
}

// Acts only once until Open or OpenWhenUsed clears m_failed. Pending samples are dropped, and
// SwitchedOff is emitted once.
void HistoryStore::Fail(const QString& reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_offReason = reason;
    m_pending.clear();
    Close();
    qCWarning(lcStorage) << "price history is off for this run:" << reason;
    emit SwitchedOff(reason);
}

// Three checks come before the query: the cached last sample, items already looked up that had
// none, and items never stored at all. The query is prepared once and reused.
std::optional<HistorySample> HistoryStore::LastSample(qint64 number)
{
    if (const auto it = m_last.constFind(number); it != m_last.constEnd())
        return *it;
    if (m_known.contains(number) || !m_inStore.contains(number))
        return std::nullopt;
    QString error;
    std::optional<HistorySample> last;
    if (!m_lastQuery) {
        m_lastQuery = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        m_lastQuery->setForwardOnly(true);
        m_lastQuery->prepare(QStringLiteral("SELECT ") + SampleColumns +
                             QStringLiteral(" FROM samples WHERE item = ? ORDER BY time DESC, id DESC LIMIT 1"));
    }
    QSqlQuery& q = *m_lastQuery;
    q.bindValue(0, number);
    bool busy = false;
    if (!q.exec()) {
        error = Describe(q.lastError());
        busy = IsBusy(q.lastError());
    } else if (q.next()) {
        last = SampleFromQuery(q);
    }
    // The query is finished before Fail can close the connection.
    q.finish();
    // The connection closes only once no query holds it.
    if (busy) {
        // Not known this time: the reading waits for a pass that can compare it.
        m_readBusy = true;
        return std::nullopt;
    }
    if (!error.isEmpty()) {
        Fail(error);
        return std::nullopt;
    }
    m_known.insert(number);
    if (last)
        m_last.insert(number, *last);
    return last;
}

bool HistoryStore::Record(const HistorySample& sample)
{
    if (!EnsureOpen())
        return false;
    m_readBusy = false;
    const auto last = LastSample(sample.number);
    // Returns false without storing when the store is not open, when the read was busy, or when
    // SameBidding finds the reading matches the last sample.
    if (!m_open || m_readBusy || (last && last->SameBidding(sample)))
        return false;
    // The cache takes the sample before it is written, so the next reading is compared against it.
    m_last.insert(sample.number, sample);
    m_known.insert(sample.number);
    m_pending.append(sample);
    // Outside a pass the sample is written now; inside one, it waits for the outermost EndPass.
    if (m_passDepth == 0)
        FlushOutsidePass();
    // The flush may have switched history off, and then no SampleAdded is emitted.
    if (!m_open)
        return false;
    emit SampleAdded(sample.number);
    return true;
}

// A new tick value clears the way for another write attempt after a busy failure on the previous
// tick.
void HistoryStore::SetTick(quint64 tick)
{
    if (tick == m_tick)
        return;
    m_tick = tick;
    if (m_passDepth == 0 && m_open)
        FlushOutsidePass();
}

// m_lockedTick stops repeated tries within one tick. For example, a busy write on tick 7 sets
// m_lockedTick to 7, so later Record calls on tick 7 skip the write, and SetTick(8) tries again.
void HistoryStore::FlushOutsidePass()
{
    if (m_pending.isEmpty() || m_lockedTick == m_tick)
        return;
    if (!Flush() && m_open)
        m_lockedTick = m_tick;
}

// Passes may nest. Only the outermost BeginPass opens a deferred store and retries one that was
// waiting on a lock.
void HistoryStore::BeginPass()
{
    if (m_passDepth == 0)
        EnsureOpen();
    // The depth is raised before the early return, so each BeginPass must be matched by an
    // EndPass.
    if (m_passDepth++ > 0 || !m_waitingOpen)
        return;
    QString reason;
    bool damaged = false;
    bool busy = false;
    // On success, OpenConnection has already set m_open and refilled m_inStore.
    if (OpenConnection(&reason, &damaged, &busy)) {
        m_waitingOpen = false;
        m_busyTries = 0;
        qCInfo(lcStorage) << "the price history store is open again";
        return;
    }
    Close();
    if (!busy || !BusyAgain(reason)) {
        m_waitingOpen = false;
        Fail(reason);
    }
}

// The outermost EndPass writes the pass's samples, and it checkpoints only when the write
// succeeded.
void HistoryStore::EndPass()
{
    if (m_passDepth > 0 && --m_passDepth == 0 && m_open && Flush())
        Checkpoint();
}

void HistoryStore::Checkpoint()
{
    // Passive: it copies what no reader holds back and never waits, so a copy of the file alone is current.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
        qCDebug(lcStorage) << "no checkpoint this pass:" << Describe(q.lastError());
}

// After a busy failure within the limit, the samples are kept for another try; after any other
// failure, Fail drops them.
bool HistoryStore::Flush()
{
    if (m_pending.isEmpty())
        return true;
    bool busy = false;
    const QString error = WritePending(&busy);
    if (!error.isEmpty()) {
        // The samples stay waiting for the next try.
        if (!busy || !BusyAgain(error))
            Fail(error);
        return false;
    }
    m_pending.clear();
    m_busyTries = 0;
    m_lockedTick.reset();
    return true;
}

// All pending samples go in one transaction, and any failure rolls back the whole batch, so the
// store never holds part of a batch. Returns the error text, or an empty string on success.
QString HistoryStore::WritePending(bool* busy)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        *busy = IsBusy(db.lastError());
        return Describe(db.lastError());
    }
    QString error;
    {
        if (!m_insertQuery) {
            m_insertQuery = std::make_unique<QSqlQuery>(db);
            m_insertQuery->prepare(QStringLiteral("INSERT INTO samples (") + SampleColumns +
                                   QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        }
        QSqlQuery& q = *m_insertQuery;
        for (const HistorySample& s : std::as_const(m_pending)) {
            q.bindValue(0, s.number);
            q.bindValue(1, s.site);
            q.bindValue(2, s.time.toSecsSinceEpoch());
            q.bindValue(3, s.highBid);
            q.bindValue(4, s.bids);
            // A missing end time is bound as a typed null integer, which stores NULL in ends.
            q.bindValue(5, s.ends.isValid() ? QVariant(s.ends.toSecsSinceEpoch())
                                            : QVariant(QMetaType::fromType<qint64>()));
            q.bindValue(6, s.title);
            q.bindValue(7, s.final ? 1 : 0);
            if (!q.exec()) {
                error = Describe(q.lastError());
                *busy = IsBusy(q.lastError());
                break;
            }
        }
        q.finish();
    }
    if (error.isEmpty() && !db.commit()) {
        error = Describe(db.lastError());
        *busy = IsBusy(db.lastError());
    }
    if (!error.isEmpty())
        db.rollback();
    return error;
}

// Stored samples come oldest first, and unwritten pending ones are added after them. A failed
// query leaves only the pending samples.
QList<HistorySample> HistoryStore::Samples(qint64 number)
{
    QList<HistorySample> result;
    if (!EnsureOpen())
        return result;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + SampleColumns +
              QStringLiteral(" FROM samples WHERE item = ? ORDER BY time, id"));
    q.addBindValue(number);
    if (q.exec()) {
        while (q.next())
            result.append(SampleFromQuery(q));
    }
    for (const HistorySample& s : m_pending) {
        if (s.number == number)
            result.append(s);
    }
    return result;
}

// The cutoff is keepDays days before nowUtc. For example, keepDays 30 drops every item whose
// newest sample is more than 30 days old and that is in no group. The removed items are also
// dropped from all three caches.
int HistoryStore::Prune(const QSet<qint64>& listed, const QDateTime& nowUtc, int keepDays)
{
    if (!m_open)
        return 0;
    QList<qint64> stale;
    const QString error = DeleteStale(listed, nowUtc.addDays(-keepDays).toSecsSinceEpoch(), &stale);
    if (!error.isEmpty()) {
        Fail(error);
        return 0;
    }
    for (const qint64 item : std::as_const(stale)) {
        m_last.remove(item);
        m_known.remove(item);
        m_inStore.remove(item);
    }
    return static_cast<int>(stale.size());
}

// The selection and the deletes are separate steps, and only the deletes share a transaction. On
// failure, stale is emptied so that Prune leaves the caches as they were.
QString HistoryStore::DeleteStale(const QSet<qint64>& listed, qint64 cutoff, QList<qint64>* stale)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    {
        QSqlQuery q(db);
        // The stale auctions are chosen here and checked against the listed ones in memory: there are few of both.
        q.prepare(QStringLiteral("SELECT item FROM samples GROUP BY item HAVING MAX(time) < ?"));
        q.addBindValue(cutoff);
        if (!q.exec())
            return Describe(q.lastError());
        while (q.next()) {
            const qint64 item = q.value(0).toLongLong();
            if (!listed.contains(item))
                stale->append(item);
        }
    }
    if (stale->isEmpty())
        return QString();
    if (!db.transaction())
        return Describe(db.lastError());
    QString error;
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM samples WHERE item = ?"));
        for (const qint64 item : std::as_const(*stale)) {
            q.bindValue(0, item);
            if (!q.exec()) {
                error = Describe(q.lastError());
                break;
            }
        }
    }
    if (error.isEmpty() && !db.commit())
        error = Describe(db.lastError());
    if (!error.isEmpty()) {
        db.rollback();
        stale->clear();
    }
    return error;
}

// Reads the date and time as machine-local time, whatever time spec wall carries.
QDateTime WallToUtc(const QDateTime& wall)
{
    return QDateTime(wall.date(), wall.time(), Qt::LocalTime).toUTC();
}

QString SiteName(const AppContext& ctx)
{
    // Every site other than the UK one is recorded as "US".
    return SiteFor(ctx.state.Country) == Site::UK ? QStringLiteral("UK") : QStringLiteral("US");
}

QDateTime SiteNowUtc(const AppContext& ctx)
{
    // Uses CorrectedNow as the site's wall time; the machine clock converted to UTC is passed as
    // well.
    return SiteWallToUtc(SiteFor(ctx.state.Country), CorrectedNow(ctx), {}, WallToUtc(ctx.clock->Now()));
}

QDateTime SiteEndUtc(const AppContext& ctx, const QDateTime& wall, QStringView zone)
{
    return SiteWallToUtc(SiteFor(ctx.state.Country), wall, zone);
}

// Missing price or bids become 0, although RecordHistory never passes such a page. ends is set
// only when the page's end time parses.
HistorySample SampleFromPage(const AppContext& ctx, qint64 number, const ItemPage& page, bool final)
{
    HistorySample s;
    s.number = number;
    s.site = SiteName(ctx);
    s.time = SiteNowUtc(ctx);
    s.highBid = page.price.value_or(0);
    s.bids = page.bids.value_or(0);
    if (page.endTime) {
        if (const auto end = ParseDateTime(*page.endTime))
            s.ends = SiteEndUtc(ctx, *end, page.endZone.value_or(QString()));
    }
    s.title = page.title.value_or(QString());
    s.final = final;
    return s;
}

void RecordHistory(AppContext& ctx, double number, const ItemPage& page, bool final)
{
    // Nothing is recorded without a store, with history disabled, or without both a price and a
    // bid count.
    if (!ctx.history || !ctx.history->Enabled() || !page.price || !page.bids)
        return;
    // The tick counter as the tick began: the readings of one tick share their tries at a locked store.
    ctx.history->SetTick(ctx.state.LastTickCount);
    ctx.history->Record(SampleFromPage(ctx, static_cast<qint64>(number), page, final));
}

// Pairs BeginPass in the constructor with EndPass in the destructor, so the samples of one pass
// are written together at the end. Without a store it does nothing.
HistoryPass::HistoryPass(AppContext& ctx)
    : m_store(ctx.history)
{
    if (m_store)
        m_store->BeginPass();
}

HistoryPass::~HistoryPass()
{
    if (m_store)
        m_store->EndPass();
}

// Groups 0 through the larger of MaxGroups and GroupCount, inclusive, are read; missing files are
// skipped.
QSet<qint64> NumbersInGroups(const AppContext& ctx)
{
    QSet<qint64> numbers;
    for (int group = 0; group <= qMax<int>(ctx.state.MaxGroups, ctx.state.GroupCount); ++group) {
        const QString path = DataFile(ctx, GroupFileName(group));
        if (!QFile::exists(path))
            continue;
        if (const auto bytes = ReadDataFile(path, MaxGroupFileBytes)) {
            for (const ItemRecord& item : ParseItemFile(*bytes))
                numbers.insert(static_cast<qint64>(item.ItemNumber));
        }
    }
    // The open group's rows may not be saved yet.
    if (ctx.list) {
        for (int row = 0; row < ctx.list->RowCount(); ++row)
            numbers.insert(static_cast<qint64>(LeadingNumber(ctx.list->Text(row, WatchListModel::ItemNumber))));
    }
    return numbers;
}

QString HistoryOffText(const QString& reason)
{
    return QStringLiteral("Price history is off for this run: ") + reason;
}

// Both lambdas capture ctx and store by reference, so both must outlive the store's signals and
// its first use.
void StartHistory(AppContext& ctx, HistoryStore& store)
{
    ctx.history = &store;
    // The report hangs on a child of the store, so that a second start of the same store (a reload) replaces it
    // rather than reporting twice.
    const QString reporterName = QStringLiteral("talvonHistoryReporter");
    delete store.findChild<QObject*>(reporterName, Qt::FindDirectChildrenOnly);
    auto* reporter = new QObject(&store);
    reporter->setObjectName(reporterName);
    QObject::connect(&store, &HistoryStore::SwitchedOff, reporter, [&ctx, &store](const QString& reason) {
        SetStatus(ctx, HistoryOffText(reason));
        LogError(ctx, 0, HistoryOffText(reason), QStringLiteral("History"), store.Path());
    });
    // Opened by its first use, after the window is shown: most starts read no page before the first pass.
    store.OpenWhenUsed(DataFile(ctx, HistoryFileName), [&ctx, &store] {
        if (store.MovedAside())
            LogError(ctx, 0, QStringLiteral("The price history store was damaged and a new one begun"),
                     QStringLiteral("History"), store.Path() + QStringLiteral(".damaged"));
        const QString stored = ReadOption(ctx, HistoryDaysKey);
        int days = DefaultHistoryDays;
        // Values from 1 to 100000 are cut to whole days, so 30.7 becomes 30. Anything else,
        // including an empty setting, uses DefaultHistoryDays.
        if (const double value = LeadingNumber(stored); value >= 1 && value <= 100000)
            days = static_cast<int>(value);
        else
            // Written out so that the setting can be found and changed.
            WriteOption(ctx, HistoryDaysKey, QString::number(DefaultHistoryDays));
        // Only a nonzero prune count is logged.
        if (const int pruned = store.Prune(NumbersInGroups(ctx), WallToUtc(ctx.clock->Now()), days))
            qCInfo(lcStorage) << "pruned the price history of" << pruned << "auctions in no group";
    });
}

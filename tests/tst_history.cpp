// SPDX-License-Identifier: GPL-3.0-or-later
// The price history store: samples follow what the local auction site says, a pass is one transaction, and a
// store that is locked, damaged, on a read-only folder or out of room switches history off (or starts afresh)
// while the watch goes on. A real program killed while a pass writes leaves a store that opens and a whole group
// file.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "auctionsite.h"
#include "core/monitor/cycle.h"
#include "core/monitor/itemupdate.h"
#include "core/state/services.h"
#include "core/storage/groupfile.h"
#include "core/storage/history.h"
#include "core/storage/settings.h"
#include "coreharness.h"
#include "localsite.h"
#include "siteharness.h"

using namespace Qt::StringLiterals;

namespace {

// Root passes by file modes; while this lives the thread obeys them like any user. Effective capabilities can be
// dropped and taken back as long as they stay permitted.
class ObeyFileModes
{
public:
    ObeyFileModes() { m_changed = Set(false); }
    ~ObeyFileModes()
    {
        if (m_changed)
            Set(true);
    }

private:
    static bool Set(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return false;
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            const quint32 bit = 1u << (cap % 32);
            if (on)
                data[cap / 32].effective |= (data[cap / 32].permitted & bit);
            else
                data[cap / 32].effective &= ~bit;
        }
        return syscall(SYS_capset, &header, data) == 0;
    }
    bool m_changed = false;
};

// Files may not grow while this lives: the nearest a test gets to a full disk.
class NoRoom
{
public:
    NoRoom()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit none{1, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoom() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

int CountSamples(const QString& path, const QString& name)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(u"SELECT COUNT(*) FROM samples"_s, db);
            if (q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

HistorySample Sample(qint64 number, int bids, const QDateTime& time)
{
    HistorySample s;
    s.number = number;
    s.site = u"US"_s;
    s.time = time;
    s.highBid = 100000 + bids * 25000;
    s.bids = bids;
    s.ends = QDateTime(QDate(2026, 12, 20), QTime(18, 0), QTimeZone::utc());
    s.title = u"Pocket watch"_s;
    return s;
}

// An auction of the local site as the list shows it after its first update: a group file block that needs no
// fetch at start.
QByteArray FetchedBlock(const auctionsite::Auction& a, const QDateTime& siteNow)
{
    const QDateTime wall = a.end.toTimeZone(QTimeZone("America/Los_Angeles"));
    ItemRecord item;
    item.ItemNumber = static_cast<double>(a.number);
    item.Title = a.title;
    item.Price = auctionsite::PriceCentsAt(a, siteNow) * 100;
    item.Bids = static_cast<qint16>(auctionsite::BidsAt(a, siteNow));
    item.EndTime = QDateTime(wall.date(), wall.time(), Qt::UTC);
    return FormatItemBlock(item);
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void samplesFollowTheSite();
    void passIsOneTransaction();
    void prunesAuctionsInNoGroup();
    void storeThatFails_data();
    void storeThatFails();
    void lockedStoreRecovers();
    void lockedThroughOneTick();
    void killDuringPass();
};

void TestHistory::samplesFollowTheSite()
{
    SiteHarness h;
    const qint64 number = 110000000101;
    auctionsite::Auction a = h.AddAuction(number, 3600, 2);
    HistoryStore* store = h.window->History();
    QVERIFY(store->Enabled());
    // The start pays nothing for the store: it is opened by the first reading.
    QVERIFY(!QFileInfo::exists(h.Data(HistoryFileName)));

    h.AddFetchedRow(number);
    QVERIFY(QFileInfo::exists(h.Data(HistoryFileName)));
    QList<HistorySample> samples = store->Samples(number);
    QCOMPARE(samples.size(), 1);
    QCOMPARE(samples[0].bids, 2);
    QCOMPARE(samples[0].highBid, Money(1250) * 100);
    QCOMPARE(samples[0].title, a.title);
    QCOMPARE(samples[0].site, u"US"_s);
    QVERIFY(!samples[0].final);
    // The end time goes with the sample time the way the site's clock goes with its end.
    QCOMPARE(samples[0].time.secsTo(samples[0].ends), h.siteNow.secsTo(a.end));

    // An unchanged page adds nothing, in a pass or alone.
    h.Advance(60);
    UpdateAll(h.ctx());
    UpdateItem(h.ctx(), double(number));
    QCOMPARE(store->Samples(number).size(), 1);

    // Each change between passes adds one sample.
    for (int bid = 0; bid < 2; ++bid) {
        a.bidTimes.append(h.siteNow.addSecs(30));
        h.site.setAuctions({a});
        h.Advance(60);
        UpdateAll(h.ctx());
        UpdateAll(h.ctx());
    }
    samples = store->Samples(number);
    QCOMPARE(samples.size(), 3);
    QCOMPARE(samples[1].bids, 3);
    QCOMPARE(samples[2].bids, 4);
    QCOMPARE(samples[2].highBid, Money(1750) * 100);
    QVERIFY(samples[0].time < samples[1].time && samples[1].time < samples[2].time);

    // The end adds the final sample, once.
    h.Advance(3600);
    Tick(h.ctx()); // the countdown finds the end
    UpdateItem(h.ctx(), double(number));
    QCOMPARE(h.Cell(number, WatchListModel::Ends), TextEnded);
    UpdateItem(h.ctx(), double(number));
    UpdateAll(h.ctx());
    samples = store->Samples(number);
    QCOMPARE(samples.size(), 4);
    QVERIFY(samples[3].final);
    QCOMPARE(samples[3].bids, 4);
    QCOMPARE(CountSamples(h.Data(HistoryFileName), u"check"_s), 4);
}

void TestHistory::passIsOneTransaction()
{
    CoreHarness h;
    HistoryStore store;
    const QString path = h.Data(HistoryFileName);
    QVERIFY(store.Open(path));
    const QDateTime t(QDate(2026, 12, 13), QTime(12, 0), QTimeZone::utc());

    store.BeginPass();
    QVERIFY(store.Record(Sample(110000000201, 1, t)));
    QVERIFY(store.Record(Sample(110000000202, 1, t)));
    QVERIFY(!store.Record(Sample(110000000201, 1, t.addSecs(60)))); // unchanged
    QVERIFY(store.Record(Sample(110000000201, 2, t.addSecs(120))));
    // Seen by the window before the pass ends, by nobody else.
    QCOMPARE(store.Samples(110000000201).size(), 2);
    QCOMPARE(CountSamples(path, u"during"_s), 0);
    store.EndPass();
    QCOMPARE(CountSamples(path, u"after"_s), 3);

    // Outside a pass a sample is written at once; the last sample is found again after a new start.
    QVERIFY(store.Record(Sample(110000000202, 5, t.addSecs(180))));
    QCOMPARE(CountSamples(path, u"alone"_s), 4);
    store.Close();
    HistoryStore again;
    QVERIFY(again.Open(path));
    QVERIFY(!again.Record(Sample(110000000202, 5, t.addSecs(240))));
    QVERIFY(again.Record(Sample(110000000202, 6, t.addSecs(300))));

    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"pragmas"_s);
    db.setDatabaseName(path);
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(u"PRAGMA user_version"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), HistoryStore::SchemaVersion);
    QVERIFY(q.exec(u"PRAGMA journal_mode"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"wal"_s);
    q.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"pragmas"_s);
}

void TestHistory::prunesAuctionsInNoGroup()
{
    CoreHarness h;
    const QDateTime now = WallToUtc(h.clock.Now());
    {
        HistoryStore store;
        QVERIFY(store.Open(h.Data(HistoryFileName)));
        QVERIFY(store.Record(Sample(110000000301, 1, now.addDays(-200)))); // in a group file: kept
        QVERIFY(store.Record(Sample(110000000302, 1, now.addDays(-200)))); // in no group, old: pruned
        QVERIFY(store.Record(Sample(110000000303, 1, now.addDays(-200))));
        QVERIFY(store.Record(Sample(110000000303, 2, now.addDays(-10))));  // in no group, recent: kept
        QVERIFY(store.Record(Sample(110000000304, 1, now.addDays(-200)))); // a row of the open list: kept
    }
    ItemRecord item;
    item.ItemNumber = 110000000301.0;
    item.Title = u"Kept"_s;
    TestProfile::WriteFile(h.Data(GroupFileName(3)), FormatItemBlock(item) + ClosingBlock());
    AppendAwaitingRow(h.ctx, 110000000304.0);

    HistoryStore store;
    StartHistory(h.ctx, store);
    QVERIFY(store.Enabled());
    QCOMPARE(store.Samples(110000000301).size(), 1);
    QCOMPARE(store.Samples(110000000302).size(), 0);
    QCOMPARE(store.Samples(110000000303).size(), 2);
    QCOMPARE(store.Samples(110000000304).size(), 1);
    // The setting is written out where a user finds it; a shorter one prunes more.
    QCOMPARE(ReadOption(h.ctx, HistoryDaysKey), u"180"_s);
    WriteOption(h.ctx, HistoryDaysKey, u"5"_s);
    store.Close();
    StartHistory(h.ctx, store);
    QCOMPARE(store.Samples(110000000303).size(), 0);
    QCOMPARE(store.Samples(110000000301).size(), 1);
}

void TestHistory::storeThatFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("locked by another connection") << u"locked"_s << false;
    QTest::newRow("damaged: truncated") << u"truncated"_s << true;
    QTest::newRow("damaged: random bytes") << u"random"_s << true;
    QTest::newRow("read-only folder") << u"read-only"_s << false;
    QTest::newRow("disk full") << u"full"_s << false;
}

void TestHistory::storeThatFails()
{
    QFETCH(QString, kind);
    QFETCH(bool, damaged);
    CoreHarness h;
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    PointHostsAt(h.settings, site);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    site.addAuction(RunningAuction(110000000401, u"Sextant"_s, now));
    const QString path = h.Data(HistoryFileName);

    // A store with some history, as an earlier run left it.
    {
        HistoryStore earlier;
        QVERIFY(earlier.Open(path));
        for (int i = 0; i < 200; ++i)
            QVERIFY(earlier.Record(Sample(110000000500 + i, 1, now)));
    }
    QByteArray original = TestProfile::ReadFile(path);
    QVERIFY(original.size() > 8192);
    QSqlDatabase other;
    std::unique_ptr<ObeyFileModes> modes;
    if (kind == u"locked") {
        other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(u"PRAGMA locking_mode=EXCLUSIVE"_s));
        QVERIFY(q.exec(u"BEGIN EXCLUSIVE"_s));
        QVERIFY(
            q.exec(u"INSERT INTO samples (item, site, time, high_bid, bids, title) VALUES (1, 'US', 0, 0, 0, '')"_s));
    } else if (kind == u"truncated") {
        original = original.left(original.size() / 2 + 100);
        TestProfile::WriteFile(path, original);
    } else if (kind == u"random") {
        QByteArray noise(int(original.size()), '\0');
        for (char& c : noise)
            c = char(QRandomGenerator::global()->bounded(256));
        original = noise;
        TestProfile::WriteFile(path, original);
    } else if (kind == u"read-only") {
        QFile::remove(path);
        QFile::remove(path + u"-wal"_s);
        QFile::remove(path + u"-shm"_s);
        modes = std::make_unique<ObeyFileModes>();
        QVERIFY(QFile::setPermissions(h.profile.DataPath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    HistoryStore store;
    QSignalSpy off(&store, &HistoryStore::SwitchedOff);
    StartHistory(h.ctx, store);
    QCOMPARE(h.ctx.history, &store);

    // The watch goes on whatever the store does.
    std::unique_ptr<NoRoom> full;
    if (kind == u"full") {
        QVERIFY(store.Enabled());
        full = std::make_unique<NoRoom>();
    }
    UpdateItem(h.ctx, 110000000401.0);
    UpdateItem(h.ctx, 110000000401.0);
    UpdateItem(h.ctx, 110000000401.0);
    full.reset();
    // A lock is waited out for a few passes before history is switched off.
    if (kind == u"locked") {
        QVERIFY(store.WaitingForLock());
        QCOMPARE(off.size(), 0);
        for (int pass = 1; pass < HistoryStore::BusyPassLimit; ++pass)
            const HistoryPass scope(h.ctx);
        QVERIFY(!store.WaitingForLock());
    }
    QCOMPARE(h.list.Text(0, WatchListModel::Description), u"Sextant"_s);
    QVERIFY(h.prompts.Asked().isEmpty());
    if (modes) {
        QFile::setPermissions(h.profile.DataPath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        modes.reset();
    }

    if (damaged) {
        // Kept aside byte for byte, and a new store begun that works.
        QCOMPARE(TestProfile::ReadFile(path + u".damaged"_s), original);
        QVERIFY(store.Enabled());
        QCOMPARE(off.size(), 0);
        QCOMPARE(store.Samples(110000000401).size(), 1);
        QVERIFY(TestProfile::ReadFile(h.Data(u"ErrorLog.txt"_s)).contains("damaged"));
        return;
    }
    QVERIFY(!store.Enabled());
    QCOMPARE(off.size(), 1);
    QVERIFY(!QFile::exists(path + u".damaged"_s));
    QVERIFY2(h.shell.PanelText(1).startsWith(u"Price history is off for this run"_s), qPrintable(h.shell.PanelText(1)));
    // A folder that cannot be written and a full disk take the error log with them.
    if (kind == u"locked")
        QVERIFY(TestProfile::ReadFile(h.Data(u"ErrorLog.txt"_s)).contains("Price history is off for this run"));
    if (other.isValid()) {
        QSqlQuery(u"ROLLBACK"_s, other);
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"other"_s);
        // Nothing of the other program's store was touched.
        QCOMPARE(CountSamples(path, u"count"_s), 200);
    }
}

void TestHistory::lockedStoreRecovers()
{
    CoreHarness h;
    const QString path = h.Data(HistoryFileName);
    const qint64 number = 110000000450;
    const QDateTime t = QDateTime(QDate(2026, 12, 13), QTime(12, 0), QTimeZone::utc());
    HistoryStore store;
    QVERIFY(store.Open(path));
    QSignalSpy off(&store, &HistoryStore::SwitchedOff);
    QVERIFY(store.Record(Sample(number, 1, t)));
    int bids = 1;
    const auto pass = [&] {
        store.BeginPass();
        ++bids;
        store.Record(Sample(number, bids, t.addSecs(60 * bids)));
        store.EndPass();
    };

    {
        // Another program (a backup, the sqlite3 tool) takes the write lock for a while.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"locker"_s);
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery lock(other);
        QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
        for (int i = 1; i < HistoryStore::BusyPassLimit; ++i) {
            pass();
            // The readings are kept and shown meanwhile.
            QVERIFY(store.Enabled());
            QCOMPARE(store.Samples(number).size(), bids);
        }
        QCOMPARE(off.size(), 0);
        QCOMPARE(CountSamples(path, u"during"_s), 1);

        // Let go: the next pass writes what waited, and leaves the file itself current.
        QVERIFY(lock.exec(u"ROLLBACK"_s));
        pass();
        QCOMPARE(CountSamples(path, u"after"_s), bids);
        const QString copy = h.Data(u"copy.sqlite"_s);
        QVERIFY(QFile::copy(path, copy));
        QCOMPARE(CountSamples(copy, u"copy"_s), bids);

        // Locked for as many passes in a row as are allowed: off, once.
        QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
        for (int i = 0; i < HistoryStore::BusyPassLimit; ++i)
            pass();
        QVERIFY(!store.Enabled());
        QCOMPARE(off.size(), 1);
        QVERIFY2(off[0][0].toString().contains(u"locked"_s), qPrintable(off[0][0].toString()));
        lock.exec(u"ROLLBACK"_s);
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(u"locker"_s);
}

void TestHistory::lockedThroughOneTick()
{
    SiteHarness h;
    SharedState& st = h.ctx().state;
    st.UpdateTicks = 100000;
    st.HousekeepingTicks = 100000;
    HistoryStore* store = h.window->History();
    QSignalSpy off(store, &HistoryStore::SwitchedOff);
    // Four auctions about to end, more than the locked tries allowed in a row, and one still running that every
    // check fetches.
    QList<auctionsite::Auction> auctions;
    for (qint64 n = 110000000461; n <= 110000000464; ++n) {
        auctions.append(h.AddAuction(n, 60));
        h.AddFetchedRow(n);
    }
    const qint64 running = 110000000470;
    auctions.append(h.AddAuction(running, 170));
    h.AddFetchedRow(running);
    const QString path = h.Data(HistoryFileName);
    QCOMPARE(CountSamples(path, u"start"_s), 5);
    const auto tick = [&](qint64 seconds) {
        h.Advance(seconds);
        st.SnipeTicks = 1;
        Tick(h.ctx());
    };
    const auto newBid = [&] {
        auctions.last().bidTimes.append(h.siteNow.addSecs(1));
        h.site.setAuctions(auctions);
    };

    QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"ticklocker"_s);
    other.setDatabaseName(path);
    QVERIFY(other.open());
    {
        QSqlQuery lock(other);
        // A backup holds the write lock while one check reads the four ended auctions.
        QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
        tick(120);
        for (qint64 n = 110000000461; n <= 110000000464; ++n) {
            QCOMPARE(h.Cell(n, WatchListModel::TimeRemaining), TextEnded);
            const QList<HistorySample> samples = store->Samples(n);
            QCOMPARE(samples.size(), 2);
            QVERIFY(samples.last().final);
        }
        QVERIFY(store->Enabled());
        QCOMPARE(off.size(), 0);
        QCOMPARE(CountSamples(path, u"locked"_s), 5);

        // Let go: the next tick's reading writes what waited.
        QVERIFY(lock.exec(u"ROLLBACK"_s));
        tick(2);
        QVERIFY(h.ItemRequests(running) > 0);
        QCOMPARE(CountSamples(path, u"after"_s), 9);

        // Locked again, and a new bid at every tick: tick after tick fails, and history goes off once.
        QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
        for (int i = 1; i < HistoryStore::BusyPassLimit; ++i) {
            newBid();
            tick(2);
            QVERIFY(store->Enabled());
        }
        QCOMPARE(store->Samples(running).size(), HistoryStore::BusyPassLimit);
        newBid();
        tick(2);
        QVERIFY(!store->Enabled());
        newBid();
        tick(2);
        UpdateAll(h.ctx());
        QCOMPARE(off.size(), 1);
        QVERIFY2(off[0][0].toString().contains(u"locked"_s), qPrintable(off[0][0].toString()));
        QVERIFY(lock.exec(u"ROLLBACK"_s));
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"ticklocker"_s);
    QCOMPARE(CountSamples(path, u"end"_s), 9);
}

void TestHistory::killDuringPass()
{
    constexpr int Rows = 60;
    TestProfile profile;
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray group;
    for (int i = 0; i < Rows; ++i) {
        const auctionsite::Auction a = RunningAuction(110000000600 + i, u"Lot, \"%1\""_s.arg(i), now);
        site.addAuction(a);
        group += FetchedBlock(a, now);
    }
    SettingsStore settings;
    // The quickest tick and the shortest update interval: the first pass starts about a second after the start.
    SeedEarlierRun(profile, settings, site, [](SharedState& st) {
        st.Config.UpdateActive = true;
        st.Config.SyncTime = false;
        st.Config.ProgramSpeed = 100;
        st.Options.UpdateMinutes = 1;
    });
    const QString data = profile.DataPath();
    TestProfile::WriteFile(data + u"GrpData0.bin"_s, group + ClosingBlock());
    const QString store = data + HistoryFileName;

    const auto start = [&](QProcess& talvon) {
        QProcessEnvironment env = ProgramEnvironment(profile);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        talvon.setProcessEnvironment(env);
        talvon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        talvon.start(QStringLiteral(TALVON_BINARY), {});
        return talvon.waitForStarted(10000);
    };

    // The start's pass reads every row for the first time and writes all their samples in one transaction at
    // its end: the kill comes the moment the journal grows.
    QProcess talvon;
    QVERIFY(start(talvon));
    QTRY_VERIFY_WITH_TIMEOUT(site.requestCount(u"/ws/eBayISAPI.dll"_s) >= 1, 15000);
    const qint64 before = QFileInfo(store + u"-wal"_s).size();
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(store + u"-wal"_s).size() <= before && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QVERIFY2(waited.elapsed() < 30000, "the pass wrote nothing");
    QCOMPARE(::kill(static_cast<pid_t>(talvon.processId()), SIGKILL), 0);
    QVERIFY(talvon.waitForFinished(10000));
    QCOMPARE(talvon.exitStatus(), QProcess::CrashExit);

    // All of the pass or nothing of it; the group file as whole as before.
    const int count = CountSamples(store, u"killed"_s);
    QVERIFY2(count == 0 || count == Rows, qPrintable(QString::number(count)));
    bool groupDamaged = true;
    QCOMPARE(ParseItemFile(TestProfile::ReadFile(data + u"GrpData0.bin"_s), &groupDamaged).size(), Rows);
    QVERIFY(!groupDamaged);

    // The next start opens the store as it is and goes on recording.
    QProcess next;
    QVERIFY(start(next));
    QTRY_VERIFY_WITH_TIMEOUT(CountSamples(store, u"next"_s) == Rows, 30000);
    QCOMPARE(::kill(static_cast<pid_t>(next.processId()), SIGTERM), 0);
    QVERIFY(next.waitForFinished(15000));
    QVERIFY(!QFile::exists(store + u".damaged"_s));
    QVERIFY(!TestProfile::ReadFile(data + u"ErrorLog.txt"_s).contains("Price history"));
    groupDamaged = true;
    QCOMPARE(ParseItemFile(TestProfile::ReadFile(data + u"GrpData0.bin"_s), &groupDamaged).size(), Rows);
    QVERIFY(!groupDamaged);
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"

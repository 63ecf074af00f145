// SPDX-License-Identifier: GPL-3.0-or-later
// A soak of the real program on the X display in DISPLAY: 90 rows growing to 100 by copied numbers, a one-second tick, a one-minute update
// interval, every page from the local auction site with faults mixed over the items, and a copied auction number
// now and then (xclip). The ordinary build runs for the figures; a sanitizer build, when given, runs beside it on
// its own profile for LeakSanitizer's verdict at exit. Ends by itself after the given minutes.
// Usage: soak MINUTES TALVON [SANITIZED-TALVON]
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QElapsedTimer>
#include <QSet>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include "auctionsite.h"
#include "core/state/sharedstate.h"
#include "core/storage/groupfile.h"
#include "localsite.h"
#include "platform/settingsstore.h"
#include "testprofile.h"

using namespace auctionsite;

namespace {

// The list holds at most 100 rows: 90 to start with, and the copied numbers fill it up.
constexpr int Rows = 90;
// Auctions Rows to Rows + Copies - 1 are served by the site but left out of the group file; they
// are copied in that order.
constexpr int Copies = 10; // auctions kept aside for the clipboard

// Reads the VmRSS line of /proc/<pid>/status, in kB: "VmRSS:   51234 kB" gives 51234. It returns
// -1 when the file cannot be opened or has no such line.
long RssKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// One program under soak on its own profile.
struct Subject
{
    QString name;
    QString binary;
    std::unique_ptr<TestProfile> profile;
    QProcess process;
    QString stderrPath;
    // Counted by the poll each time the process is found not running before the closing SIGTERM.
    int crashes = 0;
    int starts = 0;
    // Each stays -1 until the first sample that could be read.
    long rssFirst = -1, rssWarm = -1, rssLast = -1, rssPeak = -1;
    int saves = 0;
    // Zero until the first WatchSaves that finds the file, so that call only records the file and
    // counts no save.
    ino_t lastInode = 0;
    qint64 lastMtime = 0;

    QString GroupPath() const { return profile->DataPath() + GroupFileName(0); }
};

// Gives the subject a fresh profile, settings as an earlier run left them, and a group file of the
// first Rows auctions, each written with its number, its title and ZeroDate as its end.
void Seed(Subject& s, AuctionSite& site, const QList<Auction>& auctions)
{
    s.profile = std::make_unique<TestProfile>();
    SettingsStore settings;
    SeedEarlierRun(*s.profile, settings, site, [](SharedState& st) {
        st.Options.UpdateMinutes = 1;
        st.Config.ProgramSpeed = 1000;
        st.Config.UpdateActive = true;
        st.Config.SyncTime = true;
        st.Config.CheckUpdates = false; // a newer version would stop the run at a message box
    });
    QByteArray group;
    for (int i = 0; i < Rows; ++i) {
        ItemRecord item;
        item.ItemNumber = static_cast<double>(auctions[i].number);
        item.Title = auctions[i].title;
        item.EndTime = ZeroDate();
        group += FormatItemBlock(item);
    }
    // The closing block follows the item blocks.
    TestProfile::WriteFile(s.GroupPath(), group + ClosingBlock());
    s.stderrPath = s.profile->Root() + QStringLiteral("/stderr.txt");
}

void Start(Subject& s)
{
    QProcessEnvironment env = ProgramEnvironment(*s.profile);
    // Without this variable the program takes Qt's default platform rather than the one the
    // environment would set.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    s.process.setProcessEnvironment(env);
    s.process.setStandardOutputFile(QProcess::nullDevice());
    // Appended, so output from before a restart is kept for the sanitizer check at the end.
    s.process.setStandardErrorFile(s.stderrPath, QIODevice::Append);
    s.process.start(s.binary, {});
    s.process.waitForStarted(10000);
    ++s.starts;
}

// A save replaces the group file (a new inode from the temporary file's rename) or rewrites it.
void WatchSaves(Subject& s)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(s.GroupPath()).constData(), &info) != 0)
        return;
    // Nanoseconds: a time of 100 s and 5 ns gives 100000000005.
    const qint64 mtime = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    // A new inode (a rename) or a new time (a rewrite) counts one save. When the file cannot be
    // read, nothing is recorded.
    if (s.lastInode != 0 && (info.st_ino != s.lastInode || mtime != s.lastMtime))
        ++s.saves;
    s.lastInode = info.st_ino;
    s.lastMtime = mtime;
}

int FailedSaves(const Subject& s)
{
    // Each "Save Data" in the program's error log counts as one failed save; with no log there are
    // none.
    QFile log(s.profile->DataPath() + QStringLiteral("ErrorLog.txt"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<int>(log.readAll().count("Save Data"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: soak MINUTES TALVON [SANITIZED-TALVON]\n");
        return 2;
    }
    const double minutes = QByteArray(argv[1]).toDouble();
    const qint64 totalMs = static_cast<qint64>(minutes * 60000);
    // Warm-up is a third of the run, at most two minutes: 3 minutes gives 60000 ms, and 30 minutes
    // gives 600000, capped at 120000.
    const qint64 warmMs = qMin<qint64>(totalMs / 3, 120000);

    AuctionSite site;
    site.setDelayMs(3000);
    site.setAuctions(GenerateAuctions(11, Rows + Copies, site.now(), 1.0));
    if (!site.listen(0)) {
        std::fprintf(stderr, "soak: the local auction site could not listen\n");
        return 1;
    }
    const QList<Auction> auctions = site.auctions();
    // Faults on every fourth row, each kind in turn; the other rows answer normally.
    const QList<FaultMode> faults = {FaultMode::Reset,        FaultMode::Http500, FaultMode::EmptyBody,
                                     FaultMode::InvalidBytes, FaultMode::Slow,    FaultMode::SlowTrickle,
                                     FaultMode::HugeBody,     FaultMode::Hang};
    QMap<QString, int> faultCounts;
    // Rows 0, 4, …, 88, so 23 rows, take the modes in turn: row 0 Reset, row 28 Hang, row 32 Reset
    // again. The first seven modes fall on three rows each and Hang on two.
    for (int i = 0; i < Rows; i += 4) {
        const FaultMode mode = faults[(i / 4) % faults.size()];
        site.setItemFault(auctions[i].number, mode);
        ++faultCounts[FaultModeName(mode)];
    }

    std::vector<std::unique_ptr<Subject>> subjects;
    // argv[2] is the program and argv[3], if given, the sanitizer build; any further argument is
    // ignored.
    for (int k = 2; k < argc && k < 4; ++k) {
        auto s = std::make_unique<Subject>();
        s->name = k == 2 ? QStringLiteral("program") : QStringLiteral("sanitizer build");
        s->binary = QString::fromLocal8Bit(argv[k]);
        Seed(*s, site, auctions);
        subjects.push_back(std::move(s));
    }
    for (auto& s : subjects)
        Start(*s);

    QElapsedTimer clock;
    clock.start();
    // A fixed seed gives the same copy times to runs of the same length.
    QRandomGenerator random(5);
    int copied = 0;
    QList<qint64> copiedNumbers;
    std::unique_ptr<QProcess> xclip;
    qint64 nextCopyMs = 20000;
    qint64 nextSampleMs = 5000;

    QTimer poll;
    poll.setInterval(200);
    QEventLoop loop;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        for (auto& s : subjects) {
            WatchSaves(*s);
            if (s->process.state() == QProcess::NotRunning) {
                // Anything that ends the program before it is asked to is a crash; start it again and go on.
                ++s->crashes;
                std::fprintf(stderr, "soak: %s ended by itself (exit %d)\n", qPrintable(s->name),
                             s->process.exitCode());
                Start(*s);
            }
        }
        // The next sample is scheduled from the previous one and not from now, keeping a 5 s grid.
        // rssWarm takes the first sample at or after warmMs.
        if (now >= nextSampleMs) {
            nextSampleMs += 5000;
            for (auto& s : subjects) {
                const long rss = RssKb(s->process.processId());
                if (rss < 0)
                    continue;
                if (s->rssFirst < 0)
                    s->rssFirst = rss;
                if (now >= warmMs && s->rssWarm < 0)
                    s->rssWarm = rss;
                s->rssLast = rss;
                s->rssPeak = qMax(s->rssPeak, rss);
            }
        }
        if (now >= nextCopyMs && copied < Copies) {
            // Spread over the run, so that all copies arrive whatever its length.
            const qint64 every = qMax<qint64>(5000, totalMs / (Copies + 2));
            nextCopyMs = now + every / 2 + random.bounded(static_cast<quint32>(every));
            const qint64 number = auctions[Rows + copied].number;
            ++copied;
            copiedNumbers.append(number);
            // Only one xclip offers the clipboard at a time; the old one ends before the next
            // number is offered.
            if (xclip) {
                xclip->terminate();
                xclip->waitForFinished(2000);
            }
            xclip = std::make_unique<QProcess>();
            xclip->start(QStringLiteral("xclip"),
                         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")});
            if (xclip->waitForStarted(5000)) {
                xclip->write(QByteArray::number(number));
                xclip->closeWriteChannel();
            }
        }
        if (now >= totalMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    poll.stop();

    // The user logs out: SIGTERM, and the closing save.
    for (auto& s : subjects)
        ::kill(static_cast<pid_t>(s->process.processId()), SIGTERM);
    QElapsedTimer closing;
    closing.start();
    // All subjects get up to 120 s in total to close after SIGTERM, with events served in 100 ms
    // slices meanwhile.
    while (closing.elapsed() < 120000) {
        bool running = false;
        for (auto& s : subjects)
            running = running || s->process.state() != QProcess::NotRunning;
        if (!running)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    if (xclip) {
        xclip->terminate();
        xclip->waitForFinished(2000);
    }

    std::printf("soak: %.1f minutes, %d rows at start, tick 1 s, update interval 1 min, %d copied numbers\n", minutes, Rows,
                copied);
    QStringList faultText;
    for (auto it = faultCounts.cbegin(); it != faultCounts.cend(); ++it)
        faultText.append(QStringLiteral("%1 x%2").arg(it.key()).arg(it.value()));
    std::printf("faults: %s\n", qPrintable(faultText.join(QStringLiteral(", "))));
    int status = 0;
    for (auto& s : subjects) {
        // True only when the subject ended on its own after SIGTERM; otherwise it is killed here
        // and reported as such.
        bool exited = s->process.state() == QProcess::NotRunning;
        if (!exited) {
            s->process.kill();
            s->process.waitForFinished(5000);
        }
        // Catches the closing save made on SIGTERM.
        WatchSaves(*s);
        QFile file(s->GroupPath());
        QList<ItemRecord> items;
        // A missing or unreadable file leaves items empty, so none of the first rows counts as
        // present.
        if (file.open(QIODevice::ReadOnly))
            items = ParseItemFile(file.readAll());
        QSet<qint64> present;
        for (const ItemRecord& item : items)
            present.insert(static_cast<qint64>(item.ItemNumber));
        int expectedPresent = 0;
        for (int i = 0; i < Rows; ++i)
            expectedPresent += present.contains(auctions[i].number);
        int copiedPresent = 0;
        for (qint64 n : copiedNumbers)
            copiedPresent += present.contains(n);

        std::printf("\n[%s] %s\n", qPrintable(s->name), qPrintable(s->binary));
        std::printf("  crashes:               %d\n", s->crashes);
        std::printf("  exit after SIGTERM:    %s (exit code %d, %.1f s)\n", exited ? "yes" : "NO, killed",
                    s->process.exitCode(), closing.elapsed() / 1000.0);
        std::printf("  RSS:                   %ld kB after start, %ld kB after warm-up (%.0f s), %ld kB at end, "
                    "peak %ld kB\n",
                    s->rssFirst, s->rssWarm, warmMs / 1000.0, s->rssLast, s->rssPeak);
        std::printf("  growth after warm-up:  %ld kB\n", s->rssLast - s->rssWarm);
        std::printf("  rows at end:           %d of the %d first rows, %d of %d copied numbers (%lld in the file)\n",
                    expectedPresent, Rows, copiedPresent, static_cast<int>(copiedNumbers.size()),
                    static_cast<long long>(items.size()));
        std::printf("  saves:                 %d seen, %d failed\n", s->saves, FailedSaves(*s));
        // Only a sanitizer build's stderr is scanned. A LeakSanitizer mention counts as leaks;
        // AddressSanitizer or "runtime error:" counts as another report, and either prints the
        // log's last 20000 bytes.
        if (s->name != u"program") {
            QFile err(s->stderrPath);
            const QByteArray log = err.open(QIODevice::ReadOnly) ? err.readAll() : QByteArray();
            const bool leaks = log.contains("LeakSanitizer");
            const bool other = log.contains("AddressSanitizer") || log.contains("runtime error:");
            std::printf("  LeakSanitizer:         %s\n", leaks ? "LEAKS REPORTED" : "no leaks");
            std::printf("  other sanitizer reports: %s\n", other ? "YES" : "none");
            if (leaks || other) {
                std::fprintf(stderr, "%s\n", log.right(20000).constData());
                status = 1;
            }
        }
        // A crash, a kill after SIGTERM, or any missing first row fails the soak. Copied numbers
        // and failed saves are only printed.
        if (s->crashes > 0 || !exited || expectedPresent != Rows)
            status = 1;
    }
    return status;
}

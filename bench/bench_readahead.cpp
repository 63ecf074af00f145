// SPDX-License-Identifier: GPL-3.0-or-later
// Update All Items over 100 rows against the local auction site run as its own process with 150 ms a page, as on a
// real network: with pages read ahead (4 at a time) against the same pass one page at a time and against the floor
// 100 x 150 ms / 4; and the time from a copied number to its filled row while such a pass runs, with the tick at
// its usual 5 s. Each figure is the median of several runs, the settings interleaved.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

#include "benchtable.h"
#include "core/commands/commands.h"
#include "core/state/services.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/settings.h"
#include "platform/regional.h"
#include "siteharness.h"

namespace {

constexpr int Runs = 3;
constexpr int DelayMs = 150;
constexpr int Rows = 100;
constexpr int AheadCount = 4;
const QStringList SiteArguments = {QStringLiteral("--seed"), QStringLiteral("16"), QStringLiteral("--count"),
                                   QStringLiteral("240")};

struct ListedAuction
{
    qint64 number = 0;
    qint64 secondsLeft = 0;
};

// The auctions the site will serve that run for at least another hour, from its own list.
QList<ListedAuction> ListAuctions()
{
    QProcess list;
    list.start(QStringLiteral(AUCTION_SITE_BINARY), SiteArguments + QStringList{QStringLiteral("--list")});
    list.waitForFinished(30000);
    QList<ListedAuction> auctions;
    for (const QByteArray& line : list.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 3 && fields.at(2).toLongLong() > 3600)
            auctions.append({fields.at(0).toLongLong(), fields.at(2).toLongLong()});
    }
    return auctions;
}

// The site as its own process, slow as a real one: every answer after DelayMs, on kept connections.
class SiteProcess
{
public:
    SiteProcess()
    {
        m_process.start(QStringLiteral(AUCTION_SITE_BINARY),
                        SiteArguments + QStringList{QStringLiteral("--fault"), QStringLiteral("slow"),
                                                    QStringLiteral("--delay-ms"), QString::number(DelayMs)});
        while (m_port == 0 && m_process.waitForReadyRead(10000)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT "))
                m_port = line.mid(5).toInt();
        }
        if (m_port == 0)
            std::fprintf(stderr, "bench_readahead: the auction site did not start\n");
    }
    ~SiteProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_port); }

private:
    QProcess m_process;
    int m_port = 0;
};

struct PassRun
{
    double passMs = -1;
    double copiedMs = -1;
    QString stats;
};

// A main window whose item pages come from the site process, with rows as an earlier pass left them.
void Prepare(SiteHarness& h, const SiteProcess& site, const QList<ListedAuction>& auctions, int rows, int readAhead)
{
    h.settings.Write(AppTavo, SectionHosts, QStringLiteral("ITEM_US"), site.Base());
    h.settings.Write(AppTavo, SectionOptions, QStringLiteral("READAHEAD"), QString::number(readAhead));
    h.siteNow = QDateTime::currentDateTimeUtc();
    h.SyncClocks();
    AppContext& ctx = h.ctx();
    ctx.state.UpdateTicks = 1000000; // no pass of the tick's own during the figure
    for (int i = 0; i < rows; ++i) {
        const QDateTime end = h.clock.Now().addSecs(auctions.at(i).secondsLeft);
        ctx.list->AppendRow({QString::number(auctions.at(i).number), QStringLiteral("Lot of an earlier pass"),
                             FormatCurrency(MoneyFromDouble(10 + i)), QStringLiteral("0"), FormatTimeLeft(ctx, end),
                             FormatGeneralDate(end)});
    }
    ctx.list->SortAgain();
}

QString Stats(SiteHarness& h, const SiteProcess& site)
{
    static const QRegularExpression lines(QStringLiteral("\\s*\\n\\s*"));
    return h.fetcher.FetchPage(site.Base() + QStringLiteral("/stats")).trimmed().replace(lines, QStringLiteral(", "));
}

PassRun UpdateAllPass(const QList<ListedAuction>& auctions, int readAhead)
{
    SiteProcess site;
    SiteHarness h(240, true, false);
    Prepare(h, site, auctions, Rows, readAhead);
    PassRun run;
    QElapsedTimer timer;
    timer.start();
    UpdateAllItems(h.ctx());
    run.passMs = timer.nsecsElapsed() / 1e6;
    run.stats = Stats(h, site);
    return run;
}

// The pass starts with the tick running as usual; a second into it a number is copied. It is queued while the
// pass runs, gets its row when the pass ends and its page from the next tick.
PassRun CopiedDuringPass(const QList<ListedAuction>& auctions, int readAhead)
{
    SiteProcess site;
    SiteHarness h(240, true, false);
    Prepare(h, site, auctions, Rows - 1, readAhead);
    AppContext& ctx = h.ctx();
    const qint64 copied = auctions.at(Rows - 1).number;
    const QString copiedText = QString::number(copied);
    PassRun run;
    QElapsedTimer sinceCopy;
    long long filledNs = -1;
    QObject::connect(ctx.list, &QAbstractItemModel::dataChanged, ctx.list, [&] {
        if (filledNs < 0 && sinceCopy.isValid()) {
            const QString title = h.Cell(copied, WatchListModel::Description);
            if (title != QStringLiteral("<no row>") && title != TextAwaitingTitle)
                filledNs = sinceCopy.nsecsElapsed();
        }
    });
    QTimer::singleShot(1000, ctx.list, [&] {
        sinceCopy.start();
        QGuiApplication::clipboard()->setText(copiedText, QClipboard::Clipboard);
    });
    QTimer::singleShot(0, ctx.list, [&] {
        h.window->Timer1()->start();
        UpdateAllItems(ctx);
    });
    QElapsedTimer limit;
    limit.start();
    while (filledNs < 0 && limit.elapsed() < 90000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    h.window->Timer1()->stop();
    run.copiedMs = filledNs < 0 ? -1 : filledNs / 1e6;
    run.stats = Stats(h, site);
    return run;
}

QByteArray Ms(double ms)
{
    return ms < 0 ? QByteArray("failed") : QByteArray::number(ms, 'f', 0) + " ms";
}

QByteArray Ratio(double a, double b)
{
    return a < 0 || b <= 0 ? QByteArray() : QByteArray::number(a / b, 'f', 2) + "x";
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QList<ListedAuction> auctions = ListAuctions();
    if (auctions.size() < Rows) {
        std::fprintf(stderr, "bench_readahead: the site lists only %lld running auctions\n",
                     static_cast<long long>(auctions.size()));
        return 1;
    }

    QList<double> ahead, alone, copiedAhead, copiedAlone;
    QString statsAhead, statsAlone;
    for (int i = 0; i < Runs; ++i) {
        const PassRun a = UpdateAllPass(auctions, AheadCount);
        const PassRun b = UpdateAllPass(auctions, 1);
        ahead.append(a.passMs);
        alone.append(b.passMs);
        statsAhead = a.stats;
        statsAlone = b.stats;
        copiedAhead.append(CopiedDuringPass(auctions, AheadCount).copiedMs);
        copiedAlone.append(CopiedDuringPass(auctions, 1).copiedMs);
    }
    const double floor = Rows * DelayMs / double(AheadCount);
    const double a = Median(ahead);
    const double b = Median(alone);
    const QByteArray floorText = "floor 100 x 150 ms / 4: " + Ms(floor);
    TableRow(("Update All Items, 100 rows at 150 ms a page, read-ahead 4 (" + statsAhead.toUtf8() + ")").constData(),
             Ms(a).constData(), floorText.constData(), Ratio(a, floor).constData());
    TableRow(("Update All Items, 100 rows at 150 ms a page, read-ahead 1 (" + statsAlone.toUtf8() + ")").constData(),
             Ms(b).constData(), floorText.constData(), Ratio(b, floor).constData());
    const double ca = Median(copiedAhead);
    const double cb = Median(copiedAlone);
    TableRow("copied number to filled row during that pass (tick 5 s), read-ahead 4", Ms(ca).constData(),
             ("read-ahead 1: " + Ms(cb)).constData(), Ratio(ca, cb).constData());
    return 0;
}

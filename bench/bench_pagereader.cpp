// SPDX-License-Identifier: GPL-3.0-or-later
// Reading every field of a ~100 KB US item page, against one indexOf scan of the same page for a marker
// it does not hold.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimeZone>

#include <cstdio>

#include "core/pages/pagereader.h"
#include "pages.h"

namespace {

template <typename F> double NanosPerRun(F&& run, int rounds)
{
    // Warm up, then take the best of five batches to keep scheduler noise out of the figure.
    for (int i = 0; i < rounds / 10 + 1; ++i)
        run();
    double best = 1e300;
    for (int batch = 0; batch < 5; ++batch) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i)
            run();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / rounds);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now(QDate(2026, 12, 13), QTime(18, 0), QTimeZone::utc());
    auctionsite::Auction a;
    a.number = 110000000001;
    a.title = QStringLiteral("Brass carriage clock with original key");
    a.seller = QStringLiteral("clockmaker");
    a.startPriceCents = 99900;
    a.bidStepCents = 1175;
    a.start = now.addDays(-3);
    a.end = now.addSecs(7325);
    for (int i = 0; i < 7; ++i)
        a.bidTimes.append(a.start.addSecs(600 * (i + 1)));
    QString page = auctionsite::BuildItemPage(a, auctionsite::Layout::Us, now);
    PreparePage(page);

    volatile qsizetype sink = 0;
    const int rounds = 2000;
    const double scan = NanosPerRun([&] { sink = sink + page.indexOf(QStringLiteral("no such marker here")); }, rounds);
    const double read = NanosPerRun(
        [&] {
            const ItemPage item = ReadItemPage(page, Site::US);
            sink = sink + item.bids.value_or(0);
        },
        rounds);
    std::printf("page size:               %lld characters\n", static_cast<long long>(page.size()));
    std::printf("indexOf scan (absent):   %10.0f ns\n", scan);
    std::printf("all readers (one page):  %10.0f ns\n", read);
    std::printf("ratio readers / scan:    %10.2f (goal: 4.00 or less)\n", read / scan);
    return 0;
}

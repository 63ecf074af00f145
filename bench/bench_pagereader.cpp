// SPDX-License-Identifier: GPL-3.0-or-later
// Reading every field of a ~100 KB US item page, against one indexOf scan of the same page for a marker
// it does not hold.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimeZone>

#include <cstdio>

#include "benchtable.h"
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
    const QByteArray what = "reading one " + QByteArray::number(page.size() / 1024) + " K-character page";
    const QByteArray against = "one scan of it: " + QByteArray::number(scan / 1000, 'f', 1) + " us";
    TableRow(what.constData(), (QByteArray::number(read / 1000, 'f', 1) + " us").constData(), against.constData(),
             (QByteArray::number(read / scan, 'f', 2) + "x").constData());
    return 0;
}

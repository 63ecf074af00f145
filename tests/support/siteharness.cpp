// SPDX-License-Identifier: GPL-3.0-or-later
#include "siteharness.h"
#include "localsite.h"

#include <QTest>

#include "core/state/watchlistmodel.h"
#include "core/monitor/itemupdate.h"
#include "core/storage/settings.h"

using namespace Qt::StringLiterals;

// The site listens on port 0, so the system picks a free port and parallel tests don't collide; a
// failure stops the whole run through qFatal. The hosts are pointed at the site and the country is
// written before SyncClocks, which picks its zone from ctx().state.Country.
SiteHarness::SiteHarness(qint16 updateMinutes, bool updateActive, bool syncTime)
{
    if (!site.listen(0))
        qFatal("the local auction site could not listen");
    // The lambda reads siteNow on each call, so Advance and direct changes to siteNow reach the
    // site without being set again.
    site.setNow([this] { return siteNow; });
    PointHostsAt(settings, site);
    settings.Write(AppTavo, SectionOptions, u"COUNTRY"_s, u"US"_s);
    SeedSettings(updateMinutes, updateActive, syncTime);
    SyncClocks();
    // Connected before Load, so panel texts set while the window loads are recorded too.
    QObject::connect(window.get(), &MainWindow::PanelChanged, window.get(), [this](int panel, const QString& text) {
        panels.append({panel, text});
    });
    if (!window->Load())
        qFatal("the main window did not load");
    window->Timer1()->stop();
}

void SiteHarness::SyncClocks()
{
    // The wall time in the zone is stamped as UTC. For example, 2026-12-13 20:00 UTC in Los
    // Angeles (UTC-8 in December) gives a clock reading of 12:00, while the UK gives 20:00.
    const QTimeZone zone(ctx().state.Country == u"UK" ? "Europe/London" : "America/Los_Angeles");
    const QDateTime wall = siteNow.toTimeZone(zone);
    clock.SetNow(QDateTime(wall.date(), wall.time(), QTimeZone::utc()));
}

// Both clocks move by the same amount, so the zone offset that SyncClocks set stays in place
// without syncing again.
void SiteHarness::Advance(qint64 seconds)
{
    siteNow = siteNow.addSecs(seconds);
    clock.Advance(seconds);
}

auctionsite::Auction SiteHarness::AddAuction(qint64 number, qint64 endsInSecs, int bids, bool fixedPrice,
                                             const QString& title)
{
    auctionsite::Auction a;
    a.number = number;
    a.title = title.isEmpty() ? u"Item "_s + QString::number(number) : title;
    a.seller = u"seller"_s;
    // A fixed-price auction starts at 1999 cents and any other at 1000. Bids fall one minute apart
    // after the start, so two bids are at start+60s and start+120s.
    a.startPriceCents = fixedPrice ? 1999 : 1000;
    a.bidStepCents = 250;
    a.start = siteNow.addDays(-1);
    a.end = siteNow.addSecs(endsInSecs);
    a.fixedPrice = fixedPrice;
    for (int i = 0; i < bids; ++i)
        a.bidTimes.append(a.start.addSecs(60 * (i + 1)));
    site.addAuction(a);
    return a;
}

int SiteHarness::AddFetchedRow(qint64 number, bool ticked)
{
    // UpdateItem runs twice for the number before the row is looked up. When no row shows the
    // number, -1 is returned and nothing is ticked.
    UpdateItem(ctx(), static_cast<double>(number));
    UpdateItem(ctx(), static_cast<double>(number));
    const int row = RowOf(number);
    if (row >= 0)
        ctx().list->SetChecked(row, ticked);
    return row;
}

int SiteHarness::RowOf(qint64 number) const
{
    const WatchListModel& list = *window->List();
    // This is a linear search on the item-number text, and the first matching row wins.
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.Text(row, WatchListModel::ItemNumber) == QString::number(number))
            return row;
    }
    return -1;
}

QString SiteHarness::Cell(qint64 number, int column) const
{
    const int row = RowOf(number);
    // A missing row gives a placeholder text, so a test's comparison shows the absence instead of
    // reading a bad row.
    return row < 0 ? u"<no row>"_s : window->List()->Text(row, column);
}

int SiteHarness::ItemRequests(qint64 number) const
{
    // Counts requests on both the US path and the UK prefix, so the total holds whichever
    // country's hosts fetched the item.
    return site.requestCount(u"/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(number)) +
           site.requestCount(u"/uk/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(number));
}

QStringList SiteHarness::PanelTexts(int panel) const
{
    // Keeps the recorded order and duplicates for the one panel.
    QStringList texts;
    for (const auto& [p, text] : panels) {
        if (p == panel)
            texts.append(text);
    }
    return texts;
}

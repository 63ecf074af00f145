// SPDX-License-Identifier: GPL-3.0-or-later
#include "seeddemo.h"

#include <QSaveFile>

#include "core/state/context.h"
#include "core/state/headlessshell.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/settingsstore.h"

bool SeedDemoProfile(const DemoProfile& profile, QString* error)
{
    Clock clock;
    SettingsStore settings;
    Prompts prompts;
    HeadlessShell shell;
    WatchListModel list;
    AppContext ctx;
    ctx.clock = &clock;
    ctx.settings = &settings;
    ctx.prompts = &prompts;
    ctx.shell = &shell;
    ctx.list = &list;

    SharedState& st = ctx.state;
    st.DataPath = profile.dataPath.endsWith(u'/') ? profile.dataPath : profile.dataPath + u'/';
    settings.Write(AppTavo, SectionDefinitions, QStringLiteral("PRGPATH"), st.DataPath);
    QString base = profile.siteBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    for (const char* key : {"ITEM_US", "SEARCH_US", "TIME", "MAKER"})
        settings.Write(AppTavo, SectionHosts, QLatin1String(key), base);
    for (const char* key : {"ITEM_UK", "SEARCH_UK"})
        settings.Write(AppTavo, SectionHosts, QLatin1String(key), base + QStringLiteral("/uk"));
    WriteOption(ctx, QStringLiteral("COUNTRY"), QStringLiteral("US"));
    // The legacy conversion is done: a first run of this version has nothing to convert.
    settings.Write(AppKestrin, SectionDefinitions, QStringLiteral("FileVer"), QStringLiteral("173"));

    // The first run's answers: broadband (TMOUT 5 and the records' defaults), and the data folder made.
    ApplyBroadbandDefaults(ctx);
    PrepareStorage(ctx);

    QSaveFile marker(st.DataPath + RunMarkerFileName);
    if (!marker.open(QIODevice::WriteOnly) || marker.write(RunMarkerContent()) < 0 || !marker.commit()) {
        *error = marker.fileName() + QStringLiteral(": ") + marker.errorString();
        return false;
    }

    // Rows as a loaded group file gives them, awaiting their first update; the group save writes them with the
    // settings records and the window placement.
    for (qint64 number : profile.numbers) {
        ItemRecord item;
        item.ItemNumber = static_cast<double>(number);
        item.Title = TextAwaitingTitle;
        item.EndTime = ZeroDate();
        item.Ticked = number == profile.ticked;
        const RowFromItem row = RowFor(item, [](const QDateTime&) { return TextAwaitingTime; });
        list.AppendRow(row.cells, row.checked);
    }
    st.ItemCount = static_cast<qint16>(list.RowCount());
    shell.SetWindowPlacementTwips(profile.left, profile.top, profile.width, profile.height);
    if (!SaveGroup(ctx)) {
        *error = QStringLiteral("the group and settings records could not be written to ") + st.DataPath +
                 QStringLiteral(" (see ErrorLog.txt there)");
        return false;
    }
    return true;
}

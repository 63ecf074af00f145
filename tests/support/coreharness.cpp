// SPDX-License-Identifier: GPL-3.0-or-later
#include "coreharness.h"

#include <QDir>

#include "core/storage/settings.h"
#include "localsite.h"

// ctx keeps the addresses of the members above, so the harness has to stay where it was built for
// as long as ctx is used.
CoreHarness::CoreHarness()
{
    // A fixed US English locale keeps numbers and dates formatted the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CloseHosts(settings);
    ctx.clock = &clock;
    ctx.settings = &settings;
    ctx.prompts = &prompts;
    ctx.sound = &sound;
    ctx.launcher = &launcher;
    ctx.fetcher = &fetcher;
    ctx.clipboard = &clipboard;
    ctx.list = &list;
    ctx.shell = &shell;
    ctx.state.DataPath = profile.DataPath();
    ctx.state.MaxItems = 100;
    ctx.state.MaxGroups = 50;
    ctx.state.CaptionPrefix = QStringLiteral("Talvon ");
    ctx.state.Country = QStringLiteral("US");
    // The folder is created so that files written under Data() have somewhere to go.
    QDir().mkpath(profile.DataPath());
}

void CoreHarness::SeedSettings()
{
    // Broadband defaults go into ctx.state and are then written out; FileVer goes straight into
    // the store.
    ApplyBroadbandDefaults(ctx);
    WriteOptions(ctx);
    WriteConfig(ctx);
    WriteSound(ctx);
    settings.Write(AppKestrin, SectionDefinitions, QStringLiteral("FileVer"), QStringLiteral("173"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "localsite.h"

#include <QFile>

#include "core/state/context.h"
#include "platform/settingsstore.h"
#include "core/storage/settings.h"
#include "testprofile.h"

void CloseHosts(SettingsStore& settings)
{
    for (const char* key : {"ITEM_US", "ITEM_UK", "SEARCH_US", "SEARCH_UK", "TIME", "MAKER"})
        settings.Write(AppTavo, SectionHosts, QLatin1String(key), QStringLiteral("http://127.0.0.1:9"));
}

void PointHostsAt(SettingsStore& settings, const auctionsite::AuctionSite& site)
{
    const QString us = site.baseUrl().toString();
    const QString uk = site.ukBaseUrl().toString();
    for (const char* key : {"ITEM_US", "SEARCH_US", "TIME", "MAKER"})
        settings.Write(AppTavo, SectionHosts, QLatin1String(key), us);
    for (const char* key : {"ITEM_UK", "SEARCH_UK"})
        settings.Write(AppTavo, SectionHosts, QLatin1String(key), uk);
}

void SeedEarlierRun(const TestProfile& profile, SettingsStore& settings, const auctionsite::AuctionSite& site,
                    const std::function<void(SharedState&)>& adjust)
{
    PointHostsAt(settings, site);
    settings.Write(AppTavo, SectionOptions, QStringLiteral("COUNTRY"), QStringLiteral("US"));
    settings.Write(AppKestrin, SectionDefinitions, QStringLiteral("FileVer"), QStringLiteral("173"));
    AppContext seed;
    seed.settings = &settings;
    seed.state.DataPath = profile.DataPath();
    ApplyBroadbandDefaults(seed);
    adjust(seed.state);
    const QString data = profile.DataPath();
    TestProfile::WriteFile(data + OptionsFileName, PackOptions(seed.state.Options));
    TestProfile::WriteFile(data + ConfigFileName, PackConfig(seed.state.Config));
    TestProfile::WriteFile(data + SoundFileName, PackSound(seed.state.AlertSound));
    TestProfile::WriteFile(data + RunMarkerFileName, QByteArrayLiteral("\" 174\"\r\n"));
}

auctionsite::Auction RunningAuction(qint64 number, const QString& title, const QDateTime& now)
{
    auctionsite::Auction a;
    a.number = number;
    a.title = title;
    a.seller = QStringLiteral("seller");
    a.startPriceCents = 1000;
    a.bidStepCents = 250;
    a.start = now.addDays(-1);
    a.end = now.addDays(2);
    a.bidTimes = {a.start.addSecs(60)};
    return a;
}

QProcessEnvironment ProgramEnvironment(const TestProfile& profile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.ConfigHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.DataHome());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile.RuntimeDir());
    return env;
}

QString WriteStandInBrowser(const QString& folder)
{
    const QString path = folder + QStringLiteral("/browser stand-in");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.out\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

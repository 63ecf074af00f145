// SPDX-License-Identifier: GPL-3.0-or-later
#include "localsite.h"

#include <QFile>

#include "core/state/context.h"
#include "platform/settingsstore.h"
#include "core/storage/settings.h"
#include "testprofile.h"

// All six host keys get the same address. PointHostsAt and NameItemHosts overwrite some or all of
// them.
void CloseHosts(SettingsStore& settings)
{
    for (const char* key : {"ITEM_US", "ITEM_UK", "SEARCH_US", "SEARCH_UK", "TIME", "MAKER"})
        settings.Write(AppTavo, SectionHosts, QLatin1String(key), QStringLiteral("http://127.0.0.1:9"));
}

// Four keys take the site's US address and the two UK keys take its UK one, so all six are
// replaced.
void PointHostsAt(SettingsStore& settings, const auctionsite::AuctionSite& site)
{
    const QString us = site.baseUrl().toString();
    const QString uk = site.ukBaseUrl().toString();
    for (const char* key : {"ITEM_US", "SEARCH_US", "TIME", "MAKER"})
        settings.Write(AppTavo, SectionHosts, QLatin1String(key), us);
    for (const char* key : {"ITEM_UK", "SEARCH_UK"})
        settings.Write(AppTavo, SectionHosts, QLatin1String(key), uk);
}

QString NameItemHosts(SettingsStore& settings, const auctionsite::AuctionSite& site)
{
    const QString base = QStringLiteral("http://shop.co.uk:") + QString::number(site.baseUrl().port());
    for (const char* key : {"ITEM_US", "ITEM_UK"})
        settings.Write(AppTavo, SectionHosts, QLatin1String(key), base);
    return base;
}

// Every proxy variable, in lower and upper case, points at the site. The no_proxy and all_proxy
// variables are removed, so no host is exempted or sent elsewhere.
QProcessEnvironment ThroughSiteProxy(QProcessEnvironment env, const auctionsite::AuctionSite& site)
{
    const QString proxy = site.baseUrl().toString();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
        env.insert(QLatin1String(name), proxy);
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QLatin1String(name));
    return env;
}

QList<CopiedForm> CopiedAddressForms(const QString& namedBase)
{
    const QString port = namedBase.mid(namedBase.lastIndexOf(u':'));
    const auto on = [&port](const char* host, const char* rest) {
        return QStringLiteral("http://") + QLatin1String(host) + port + QLatin1String(rest);
    };
    return {
        // Another owner under the same country ending.
        {on("evil.co.uk", "/itm/1234567801"), 1234567801, false},
        {on("shop.co.uk", "/itm/Brass-lamp/1234567802?_trkparms=amclksrc%3DITM|aid%3D1^x&amdata=enc%3AAQ|tkp%3ABk{`}%"),
         1234567802, true},
        {on("notshop.co.uk", "/itm/1234567803"), 1234567803, false},
        {on("www.shop.co.uk", "/itm/1234567804#:~:text=brass|lamp"), 1234567804, true},
        {on("shop.co.uk.example", "/itm/1234567805"), 1234567805, false},
        {on("www.shop.co.uk", "/ws/eBayISAPI.dll?ViewItem&item=1234567806"), 1234567806, true},
        {QStringLiteral("see ") + on("shop.co.uk", "/itm/1234567807"), 1234567807, false},
        {QStringLiteral("<") + on("shop.co.uk", "/itm/1234567808") + QStringLiteral(">"), 1234567808, true},
    };
}

// Hosts, the country and FileVer go into the store. The state files are packed from a throw-away
// context that has only the settings pointer and data path.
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
    // adjust runs after the defaults are applied, so it sees them and can override any field
    // before packing.
    adjust(seed.state);
    const QString data = profile.DataPath();
    TestProfile::WriteFile(data + OptionsFileName, PackOptions(seed.state.Options));
    TestProfile::WriteFile(data + ConfigFileName, PackConfig(seed.state.Config));
    TestProfile::WriteFile(data + SoundFileName, PackSound(seed.state.AlertSound));
    TestProfile::WriteFile(data + RunMarkerFileName, QByteArrayLiteral("\" 174\"\r\n"));
}

// The auction started a day before now, ends two days after it, and has one bid a minute after the
// start. In cents, it starts at 10.00 with steps of 2.50.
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
    // The process's own environment is kept, and the locale and three XDG folders are overridden
    // so the program uses the profile's folders and not the user's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.ConfigHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.DataHome());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile.RuntimeDir());
    return env;
}

QString WriteStandInBrowser(const QString& folder)
{
    // The name holds a space, so the path has to be passed as one argument.
    const QString path = folder + QStringLiteral("/browser stand-in");
    QFile script(path);
    // An empty path means the script could not be created.
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    // The argument count and then each argument, each followed by '|', are written to this path
    // plus .out. The arguments a and b give '2|a|b|'.
    script.write("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.out\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

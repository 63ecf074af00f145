// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

#include "auctionsite.h"

class SettingsStore;
struct SharedState;
class TestProfile;

// Every site address of the settings store on a closed port of this machine, so that no test can reach a real
// site unless it points the addresses at the local auction site.
void CloseHosts(SettingsStore& settings);

// Every site address of the settings store on the local auction site (the UK ones on its UK prefix).
void PointHostsAt(SettingsStore& settings, const auctionsite::AuctionSite& site);

// Settings as an earlier broadband run left them, with every site on the local one, so that the real program
// asks nothing at start; adjust changes the records before they are written.
void SeedEarlierRun(const TestProfile& profile, SettingsStore& settings, const auctionsite::AuctionSite& site,
                    const std::function<void(SharedState&)>& adjust);

// An auction that started a day before now, has one bid and ends two days after now.
auctionsite::Auction RunningAuction(qint64 number, const QString& title, const QDateTime& now);

// The environment of the real program on a throw-away profile, in an English locale.
QProcessEnvironment ProgramEnvironment(const TestProfile& profile);

// The item pages of the real program on a site named as a real one is, directly under a two-part country ending
// ("http://shop.co.uk:PORT"), which only the local site, as the program's proxy, answers for. Returns the base.
QString NameItemHosts(SettingsStore& settings, const auctionsite::AuctionSite& site);
// The environment with the local site as the proxy for every address.
QProcessEnvironment ThroughSiteProxy(QProcessEnvironment env, const auctionsite::AuctionSite& site);

// Item addresses as browsers and mail programs hand them over, each with its own number, and whether a program
// whose item base is the named one (NameItemHosts) catches it. Caught and ignored forms take turns.
struct CopiedForm
{
    QString text;
    qint64 number = 0;
    bool caught = false;
};
QList<CopiedForm> CopiedAddressForms(const QString& namedBase);

// A stand-in browser in the folder that writes its arguments, each followed by "|", after their count and
// "|", to its own path followed by ".out". Returns its path.
QString WriteStandInBrowser(const QString& folder);

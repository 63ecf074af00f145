// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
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

// A stand-in browser in the folder that writes its arguments, each followed by "|", after their count and
// "|", to its own path followed by ".out". Returns its path.
QString WriteStandInBrowser(const QString& folder);

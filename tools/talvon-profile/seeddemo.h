// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// A profile for the demo, written through the program's own writers: the settings store's values, the three
// settings records, the run marker and the default group's item file, as a first run with a broadband
// connection and the US site leaves them, with every site address on one local auction site.
struct DemoProfile
{
    // The data folder (PRGPATH); a separator is added when missing.
    QString dataPath;
    // The local auction site's address; the UK site is its "/uk" prefix.
    QString siteBase;
    // The default group's auctions, each awaiting its first update.
    QList<qint64> numbers;
    // The auction among them whose row is ticked for an alert; 0 for none.
    qint64 ticked = 0;
    // The main window's placement in twips: larger than the first run's, so that the demo's columns show.
    int left = 1500;
    int top = 1500;
    int width = 12000;
    int height = 4500;
};

// Writes the profile into the settings store of this environment (XDG_CONFIG_HOME) and the data folder.
// False, with the reason, when a file could not be written.
bool SeedDemoProfile(const DemoProfile& profile, QString* error);

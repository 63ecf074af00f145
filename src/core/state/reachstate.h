// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "platform/fetcher.h"

// What the watch has told the user about the site's reach and about rows the site no longer knows, so that each
// is told once: the hosts out of reach since when, the status text that stands while one is, the rows removed
// in the present pass, and the run of pages that were not item pages.
struct ReachState
{
    struct Outage
    {
        QString name;
        int port = 0;
        ReachFailure failure = ReachFailure::None;
        QDateTime since;
        bool notified = false;
    };
    // By the fetcher's host key.
    QHash<QString, Outage> outages;
    quint64 seenSerial = 0;
    // Shown in place of an empty status text while it is not empty.
    QString standing;
    // The system reports no network, and whether an update pass ran meanwhile (it is run again when it is back).
    bool offline = false;
    bool passMissed = false;

    // Numbers removed because the site does not know them, not yet named together.
    QList<double> removed;
    // Item pages asked for and read since start: a pass that asked but read none does not say it updated.
    qint64 pagesAsked = 0;
    qint64 pagesRead = 0;
    // Rows whose pages came without being item pages, in a run that a readable item page ends.
    QSet<double> strayRows;
};

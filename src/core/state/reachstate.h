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
        // The error status, for a site that answers with one.
        QString answer;
        QDateTime since;
        // The latest failed transfer: only a failure seen over a minute after the first tells the outage on the
        // desktop, not the time that passed with nothing tried (a sleep, a quiet spell).
        QDateTime lastFailure;
        bool notified = false;
    };
    // By the fetcher's host key.
    QHash<QString, Outage> outages;
    quint64 seenSerial = 0;
    // Shown in place of an empty status text while it is not empty.
    QString standing;
    // The system reports no network.
    bool offline = false;
    // The last update pass read nothing for want of the site: it runs again as soon as an item host is reached or
    // the network is back.
    bool passMissed = false;

    // Numbers removed because the site does not know them, not yet named together.
    QList<double> removed;
    // Item pages asked for and read since start: a pass that asked but read none does not say it updated.
    qint64 pagesAsked = 0;
    qint64 pagesRead = 0;
    // Item pages not asked for because another transfer held the fetcher.
    qint64 pagesRefused = 0;
    // Rows whose pages came without being item pages, in a run that a readable item page ends.
    QSet<double> strayRows;
    // And how many such pages that run has had.
    int strayPages = 0;
};

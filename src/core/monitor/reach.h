// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/fetcher.h"

struct AppContext;

// How a reason reads after "Cannot reach <host>: "; `answer` is the error status of a site that gave one.
QString ReachFailureText(ReachFailure failure, const QString& answer = QString());

// Turns what the fetcher learnt of its hosts into what the user is told: an error log entry when a host's failure
// starts and one when it is reached again; while an item-page host is out of reach, a status text that stands
// in place of an empty one, and one desktop notification once that has lasted over a minute. Cheap when nothing
// changed, so it runs after every fetch and on every tick.
void ReviewReach(AppContext& ctx);

// Whether the system reports a network; without one no fetch is tried and the status text says so.
void SetNetworkOnline(AppContext& ctx, bool online);

// The country changed: the other site's outage and run of unreadable pages are no longer the watch's.
void ForgetOtherSite(AppContext& ctx);

QString RemovedItemText(double number);
// A row went because the site does not know its number: said in the status text and the error log at once; when
// several go in one pass they are named together by NameRemovedItems.
void NoteRemovedItem(AppContext& ctx, double number);
// Ends a pass: when more than one row went because the site did not know it, one notice lists them all.
void NameRemovedItems(AppContext& ctx);

inline const QString TextOffline = QStringLiteral("!No network connection: nothing is fetched until it is back");

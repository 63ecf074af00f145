// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;

// Called by every tick after its counters are lowered. When the computer slept since the last tick (the session
// said so, or the real time ran far ahead of the tick counter, which stands still in a sleep; the local clock is
// no measure, as daylight saving moves it), the work that fell due meanwhile is brought forward to this tick: the end-of-auction check, so that rows that ended in the sleep are
// fetched for their final figures, and the update pass when its interval passed in the sleep. The countdown of
// the same tick recounts every row. True when it caught up.
bool CatchUpAfterSleep(AppContext& ctx);

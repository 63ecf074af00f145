// SPDX-License-Identifier: GPL-3.0-or-later
#include "optionssave.h"

#include "core/monitor/clocksync.h"
#include "core/monitor/cycle.h"
#include "core/monitor/reach.h"
#include "core/state/context.h"
#include "core/state/services.h"
#include "core/storage/optionsrules.h"
#include "core/storage/settings.h"
#include "platform/fetcher.h"

void ChangeCountry(AppContext& ctx, const QString& country)
{
    SharedState& st = ctx.state;
    if (st.Country == country)
        return;
    WriteOption(ctx, QStringLiteral("COUNTRY"), country);
    st.Country = country;
    // Pages read ahead from the other site are of no use now.
    ctx.fetcher->CancelReadAhead();
    // The other site is not fetched any more, so its outage would stand for the whole run.
    ForgetOtherSite(ctx);
    // The amounts shown follow the site, before the pass fetches anything.
    RefreshAmounts(ctx);
    SyncClock(ctx);
    UpdateAll(ctx);
}

void FinishOptionsSave(AppContext& ctx, const OptionsForm& form)
{
    ChangeCountry(ctx, form.Country);
    if (ctx.state.Closing)
        return;
    StoreZoneAndScreen(ctx, form);
}

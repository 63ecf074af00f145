// SPDX-License-Identifier: GPL-3.0-or-later
#include "updatecheck.h"

#include "core/state/context.h"
#include "core/pages/pagereader.h"
#include "platform/fetcher.h"
#include "platform/launcher.h"
#include "platform/prompts.h"
#include "platform/regional.h"
#include "core/storage/settings.h"

namespace {

const QString VersionMarker = QStringLiteral("Latest version:");

// The running version's three parts written one after another (1.7.4 gives 174), as the page announces it.
int RunningVersionNumber()
{
    return (QString::number(TALVON_VERSION_MAJOR) + QString::number(TALVON_VERSION_MINOR) +
            QString::number(TALVON_VERSION_PATCH))
        .toInt();
}

QString RunningVersionText()
{
    return QString::number(TALVON_VERSION_MAJOR) + u'.' + QString::number(TALVON_VERSION_MINOR) + u'.' +
           QString::number(TALVON_VERSION_PATCH);
}

} // namespace

std::optional<double> AnnouncedVersion(QStringView page)
{
    const qsizetype p = MarkerPosition(page, VersionMarker, 1);
    if (p == 0)
        return std::nullopt;
    // Three characters one blank behind the marker (1-based position p + 16).
    return RoundHalfEven(LeadingNumber(page.mid(p + 15, 3)));
}

void CheckForUpdate(AppContext& ctx)
{
    SharedState& st = ctx.state;
    // Only an answer that is due and wanted is acted on, so only then is the page asked for: a request on every
    // tick would hold the one fetcher (item fetches would find it busy) and load the maker's host for nothing.
    // Checked first, so that the tick does not read the settings store for a check it will not make.
    if (!st.UpdateCheckDue || !st.Config.CheckUpdates)
        return;
    const QString host = HostBase(ctx, Host::Maker);
    st.UpdatePageUrl = host + QStringLiteral("/talvon/update.htm");
    st.PageText.clear();
    if (!ctx.fetcher->StillExecuting())
        st.PageText = ctx.fetcher->FetchPage(st.UpdatePageUrl);

    const auto announced = AnnouncedVersion(st.PageText);
    // The fetch waits with events running; the option or the check may have changed meanwhile.
    if (!announced || !st.Config.CheckUpdates || !st.UpdateCheckDue)
        return;
    st.UpdateCheckDue = false;

    const double v = *announced;
    if (v <= RunningVersionNumber())
        return;

    // Two lines: a lone carriage return would be drawn as a blank, joining them.
    const QString digits = NumberText(v);
    const QString text = QStringLiteral("Version ") + digits.mid(0, 1) + u'.' + digits.mid(1, 1) + u'.' +
                         digits.mid(2, 1) + QStringLiteral(" is now available for download.") + u'\n' +
                         QStringLiteral("Current version is ") + RunningVersionText();
    ctx.prompts->Message(text, QStringLiteral("Update Alert"), Prompts::Icon::Information);
    ctx.launcher->Start(st.Options.BrowserPath, host + QStringLiteral("/talvon/download.htm"));
}

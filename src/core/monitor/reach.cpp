// SPDX-License-Identifier: GPL-3.0-or-later
#include "reach.h"

#include <QUrl>

#include <algorithm>

#include "core/pages/pagereader.h"
#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/settings.h"
#include "platform/clock.h"
#include "platform/logging.h"
#include "platform/notifier.h"
#include "platform/prompts.h"

namespace {

// An outage shorter than this is told in the window only; a longer one also on the desktop.
constexpr qint64 OutageNotifiedAfterSecs = 60;

const QString ModuleFetcher = QStringLiteral("Page fetcher");

QString ItemHostKey(AppContext& ctx, Site site)
{
    return PageFetcher::HostKey(QUrl(HostBase(ctx, site == Site::UK ? Host::ItemUk : Host::ItemUs)));
}

// Only the present country's site is the watch's: the other one is not fetched, so nothing would clear it.
bool IsItemHost(AppContext& ctx, const QString& key)
{
    return ItemHostKey(ctx, SiteFor(ctx.state.Country)) == key;
}

// The pass that read nothing runs at the next tick, not after the whole interval.
void BringMissedPassForward(AppContext& ctx)
{
    if (!ctx.reach.passMissed || ctx.state.UpdatingAll)
        return;
    ctx.state.UpdateTicks = std::min(ctx.state.UpdateTicks, 1);
    ctx.reach.passMissed = false;
}

QString StandingText(AppContext& ctx)
{
    const ReachState& reach = ctx.reach;
    if (reach.offline)
        return TextOffline;
    // The longest outage of an item-page host is the one named; the others follow in the error log.
    const ReachState::Outage* oldest = nullptr;
    for (auto it = reach.outages.cbegin(); it != reach.outages.cend(); ++it) {
        if (IsItemHost(ctx, it.key()) && (!oldest || it->since < oldest->since))
            oldest = &*it;
    }
    if (!oldest)
        return QString();
    return QStringLiteral("!Cannot reach ") + oldest->name + QStringLiteral(": ") +
           ReachFailureText(oldest->failure, oldest->answer);
}

// Puts the standing text up in place of the old one or of an empty status; another text shown meanwhile stays
// until it is cleared.
void ShowStanding(AppContext& ctx)
{
    const QString standing = StandingText(ctx);
    if (standing == ctx.reach.standing)
        return;
    const QString shown = ctx.shell->PanelText(1);
    const bool replace = shown.isEmpty() || shown == ctx.reach.standing;
    ctx.reach.standing = standing;
    if (replace)
        SetStatus(ctx, QString());
}

QString Duration(qint64 secs)
{
    if (secs < 120)
        return QString::number(secs) + QStringLiteral(" s");
    return QString::number(secs / 60) + QStringLiteral(" min");
}

} // namespace

QString ReachFailureText(ReachFailure failure, const QString& answer)
{
    switch (failure) {
    case ReachFailure::None:
        return QString();
    case ReachFailure::CertificateUntrusted:
        return QStringLiteral("its certificate is not trusted");
    case ReachFailure::CertificateOtherName:
        return QStringLiteral("its certificate is for another name");
    case ReachFailure::CertificateExpired:
        return QStringLiteral("its certificate has expired");
    case ReachFailure::CertificateNotYetValid:
        return QStringLiteral("its certificate is not valid yet (check the computer's clock)");
    case ReachFailure::SecureConnection:
        return QStringLiteral("the secure connection fails");
    case ReachFailure::HttpStatus:
        return QStringLiteral("the site answers ") + answer;
    case ReachFailure::InsecureRedirect:
        return QStringLiteral("it redirects to an address that is not encrypted");
    case ReachFailure::NameNotFound:
        return QStringLiteral("its name is not found");
    case ReachFailure::Refused:
        return QStringLiteral("the connection is refused");
    case ReachFailure::Reset:
        return QStringLiteral("the connection is reset");
    case ReachFailure::TimedOut:
        return QStringLiteral("it does not answer in time");
    case ReachFailure::Proxy:
        return QStringLiteral("the proxy server cannot connect to it");
    case ReachFailure::Other:
        return QStringLiteral("the connection fails");
    }
    return QString();
}

void ReviewReach(AppContext& ctx)
{
    if (!ctx.fetcher)
        return;
    ReachState& reach = ctx.reach;
    // Outages are timed by the real moment: a change of the clocks is no hour of failing.
    const QDateTime now = ctx.clock->UtcNow();
    if (ctx.fetcher->ReachSerial() != reach.seenSerial) {
        const quint64 seen = reach.seenSerial;
        reach.seenSerial = ctx.fetcher->ReachSerial();
        const QHash<QString, HostReach>& hosts = ctx.fetcher->Reach();
        for (auto it = hosts.cbegin(); it != hosts.cend(); ++it) {
            const HostReach& host = *it;
            // Only what happened since the last look: an outage dropped on purpose is not taken up again.
            if (host.serial <= seen)
                continue;
            const QString where = host.name + u':' + QString::number(host.port);
            const auto known = reach.outages.find(it.key());
            if (host.failure == ReachFailure::None) {
                if (known == reach.outages.end())
                    continue;
                LogError(ctx, 0,
                         QStringLiteral("Reached ") + where + QStringLiteral(" again after ") +
                             Duration(known->since.secsTo(now)),
                         ModuleFetcher, host.address);
                qCInfo(lcMonitor) << "reached" << where << "again";
                reach.outages.erase(known);
                if (IsItemHost(ctx, it.key()))
                    BringMissedPassForward(ctx);
                continue;
            }
            if (known != reach.outages.end()) {
                known->lastFailure = now;
                if (known->failure == host.failure && known->answer == host.answer)
                    continue;
            }
            QString description = QStringLiteral("Cannot reach ") + where + QStringLiteral(": ") +
                                  ReachFailureText(host.failure, host.answer);
            if (!host.detail.isEmpty())
                description += QStringLiteral(" (") + host.detail + u')';
            LogError(ctx, host.errorCode, description, ModuleFetcher, host.address);
            qCWarning(lcMonitor).noquote() << description;
            if (known == reach.outages.end()) {
                reach.outages.insert(it.key(), {host.name, host.port, host.failure, host.answer, now, now, false});
            } else {
                // Another reason for the same outage: it still counts from its start.
                known->failure = host.failure;
                known->answer = host.answer;
            }
        }
    }
    for (auto it = reach.outages.begin(); it != reach.outages.end(); ++it) {
        if (it->notified || it->since.secsTo(it->lastFailure) <= OutageNotifiedAfterSecs || !IsItemHost(ctx, it.key()))
            continue;
        it->notified = true;
        if (ctx.notifier)
            ctx.notifier->ProgramNotice(QStringLiteral("Cannot reach ") + it->name,
                                        QStringLiteral("Talvon cannot reach ") + it->name + QStringLiteral(": ") +
                                            ReachFailureText(it->failure, it->answer) + QStringLiteral(" (since ") +
                                            Duration(it->since.secsTo(now)) +
                                            QStringLiteral("). The rows keep their last values until it is reached "
                                                           "again."));
    }
    ShowStanding(ctx);
}

void SetNetworkOnline(AppContext& ctx, bool online)
{
    // Back after an update pass that could fetch nothing: the next tick runs it, not the next interval.
    if (online && ctx.reach.offline)
        BringMissedPassForward(ctx);
    ctx.reach.offline = !online;
    if (ctx.fetcher)
        ctx.fetcher->SetNetworkAvailable(online);
    ShowStanding(ctx);
}

void ForgetOtherSite(AppContext& ctx)
{
    ReachState& reach = ctx.reach;
    const QString current = ItemHostKey(ctx, SiteFor(ctx.state.Country));
    for (const Site site : {Site::US, Site::UK}) {
        const QString key = ItemHostKey(ctx, site);
        if (key != current)
            reach.outages.remove(key);
    }
    reach.strayRows.clear();
    reach.strayPages = 0;
    ctx.state.UnreadablePages = 0;
    ShowStanding(ctx);
}

QString RemovedItemText(double number)
{
    return QStringLiteral("Item ") + NumberText(number) + QStringLiteral(" is not on the site: removed");
}

void NoteRemovedItem(AppContext& ctx, double number)
{
    const QString text = RemovedItemText(number);
    SetStatus(ctx, text);
    LogError(ctx, 0, text, QStringLiteral("Item update"), QString());
    ctx.reach.removed.append(number);
}

void NameRemovedItems(AppContext& ctx)
{
    QList<double>& removed = ctx.reach.removed;
    if (removed.size() > 1) {
        QStringList numbers;
        for (const double number : std::as_const(removed))
            numbers.append(NumberText(number));
        // Told without waiting for an answer: the watch goes on while it stands.
        ctx.prompts->Notice(QString::number(numbers.size()) +
                                QStringLiteral(" auction numbers are not on the site and were removed from the "
                                               "list:\n") +
                                numbers.join(u'\n'),
                            ProgramName, Prompts::Icon::Information);
    }
    removed.clear();
}

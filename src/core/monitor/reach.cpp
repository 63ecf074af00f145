// SPDX-License-Identifier: GPL-3.0-or-later
#include "reach.h"

#include <QUrl>

#include <algorithm>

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

bool IsItemHost(AppContext& ctx, const QString& key)
{
    for (const Host host : {Host::ItemUs, Host::ItemUk}) {
        if (PageFetcher::HostKey(QUrl(HostBase(ctx, host))) == key)
            return true;
    }
    return false;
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
    return QStringLiteral("!Cannot reach ") + oldest->name + QStringLiteral(": ") + ReachFailureText(oldest->failure);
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

QString ReachFailureText(ReachFailure failure)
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
    const QDateTime now = ctx.clock->Now();
    if (ctx.fetcher->ReachSerial() != reach.seenSerial) {
        reach.seenSerial = ctx.fetcher->ReachSerial();
        const QHash<QString, HostReach>& hosts = ctx.fetcher->Reach();
        for (auto it = hosts.cbegin(); it != hosts.cend(); ++it) {
            const HostReach& host = *it;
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
                continue;
            }
            if (known != reach.outages.end() && known->failure == host.failure)
                continue;
            QString description =
                QStringLiteral("Cannot reach ") + where + QStringLiteral(": ") + ReachFailureText(host.failure);
            if (!host.detail.isEmpty())
                description += QStringLiteral(" (") + host.detail + u')';
            LogError(ctx, host.errorCode, description, ModuleFetcher, host.address);
            qCWarning(lcMonitor).noquote() << description;
            if (known == reach.outages.end())
                reach.outages.insert(it.key(), {host.name, host.port, host.failure, now, false});
            else
                known->failure = host.failure; // another reason for the same outage: it still counts from its start
        }
    }
    for (auto it = reach.outages.begin(); it != reach.outages.end(); ++it) {
        if (it->notified || it->since.secsTo(now) <= OutageNotifiedAfterSecs || !IsItemHost(ctx, it.key()))
            continue;
        it->notified = true;
        if (ctx.notifier)
            ctx.notifier->ProgramNotice(QStringLiteral("Cannot reach ") + it->name,
                                        QStringLiteral("Talvon cannot reach ") + it->name + QStringLiteral(": ") +
                                            ReachFailureText(it->failure) + QStringLiteral(" (since ") +
                                            Duration(it->since.secsTo(now)) +
                                            QStringLiteral("). The rows keep their last values until it is reached "
                                                           "again."));
    }
    ShowStanding(ctx);
}

void SetNetworkOnline(AppContext& ctx, bool online)
{
    // Back after an update pass that could fetch nothing: the next tick runs it, not the next interval.
    if (online && ctx.reach.offline && ctx.reach.passMissed) {
        ctx.state.UpdateTicks = std::min(ctx.state.UpdateTicks, 1);
        ctx.reach.passMissed = false;
    }
    ctx.reach.offline = !online;
    if (ctx.fetcher)
        ctx.fetcher->SetNetworkAvailable(online);
    ShowStanding(ctx);
}

void NoteRemovedItem(AppContext& ctx, double number)
{
    const QString text = QStringLiteral("Item ") + NumberText(number) + QStringLiteral(" is not on the site: removed");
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupmanager.h"

#include <QFile>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/storage/groupnames.h"
#include "core/storage/groupstore.h"
#include "core/storage/renumber.h"
#include "core/storage/settings.h"
#include "platform/prompts.h"

GroupList OpenGroupManager(AppContext& ctx)
{
    SharedState& st = ctx.state;
    st.DialogOpen = true;
    st.Busy = true;
    st.CursorPos = ctx.shell->CursorPosition();

    GroupList groups;
    const QString namesPath = DataFile(ctx, GroupNamesFileName);
    if (QFile::exists(namesPath)) {
        groups.Names = ReadGroupNames(namesPath);
        // An open group without a name record (names lost, or an older file) shows as the default entry.
        const int index = st.Config.GroupIndex;
        groups.Selected = index >= 0 && index < groups.Count() ? index : 0;
    }
    st.GroupCount = static_cast<qint16>(qMin<qsizetype>(groups.Names.size(), 0x7fff));

    SaveGroup(ctx);
    return groups;
}

bool GroupNameTaken(AppContext& ctx, const GroupList& groups, const QString& name)
{
    for (int i = 0; i < groups.Count(); ++i) {
        const bool same = groups.Entry(i) == name;
        PauseMs(ctx, 10);
        if (same)
            return true;
    }
    return false;
}

bool RoomForGroup(AppContext& ctx, const GroupList& groups)
{
    if (groups.Count() < ctx.state.MaxGroups)
        return true;
    ctx.prompts->Message(TextMaximumGroups, ProgramName, Prompts::Icon::Warning);
    return false;
}

QString SuggestedGroupName(AppContext& ctx, const GroupList& groups)
{
    int number = ctx.state.GroupCount + 1;
    while (GroupNameTaken(ctx, groups, QStringLiteral("Group ") + QString::number(number)))
        ++number;
    return QStringLiteral("Group ") + QString::number(number);
}

AddGroupResult AddGroup(AppContext& ctx, GroupList& groups, const QString& name)
{
    if (name.isEmpty())
        return AddGroupResult::Empty;
    if (!RoomForGroup(ctx, groups))
        return AddGroupResult::Full;
    if (GroupNameTaken(ctx, groups, name)) {
        ctx.prompts->Message(QStringLiteral("Group Name Already Exists!"), ProgramName, Prompts::Icon::Critical);
        return AddGroupResult::Taken;
    }
    groups.Names.append(name);
    groups.Selected = groups.Count() - 1;
    ++ctx.state.GroupCount;
    WriteGroupNames(ctx, groups.Names, 10);
    return AddGroupResult::Added;
}

bool OpenChosenGroup(AppContext& ctx, GroupList& groups, OpenWay way)
{
    // The OK button keeps the limit as the design had it; a double-click opens in any case.
    if (way == OpenWay::OkButton && groups.Count() >= ctx.state.MaxGroups) {
        ctx.prompts->Message(TextMaximumGroups, ProgramName, Prompts::Icon::Warning);
        return false;
    }
    const int selected = groups.Selected;
    if (selected < 0 || selected >= groups.Count())
        return false;
    WriteGroupNames(ctx, groups.Names, 10);
    ctx.state.Config.GroupIndex = static_cast<qint16>(selected);
    WriteConfig(ctx);
    LoadGroup(ctx);
    LeaveGroupManager(ctx);
    return true;
}

bool RemoveChosenGroup(AppContext& ctx, GroupList& groups)
{
    SharedState& st = ctx.state;
    const int k = groups.Selected;
    if (k == 0) {
        ctx.prompts->Message(QStringLiteral("You cannot delete the Default Group"), ProgramName, Prompts::Icon::None);
        return false;
    }
    if (k < 0 || k >= groups.Count())
        return false;
    const QString text = QStringLiteral("[") + groups.Entry(k) +
                         QStringLiteral("]\nRemove this group? This will also erase all\nitems contained in the group");
    if (ctx.prompts->Question(text, QStringLiteral("Confirm Remove Group")) != Prompts::Answer::Yes)
        return false;

    // Every named group's file moves, however many there are: an older version let the list grow past the limit.
    RenumberGroupFiles(ctx, k, static_cast<int>(groups.Names.size()));
    groups.Names.removeAt(k - 1);
    groups.Selected = -1;

    if (k == st.Config.GroupIndex) {
        st.Config.GroupIndex = 0;
        WriteConfig(ctx);
        LoadGroup(ctx);
        groups.Selected = 0;
    } else if (k < st.Config.GroupIndex) {
        // The open group's item file moved down one number with its name; its number follows, or the
        // next save would write its rows over the following group's file.
        --st.Config.GroupIndex;
        WriteConfig(ctx);
    }
    // The item files are already renumbered; the names follow at once to stay in step with them.
    WriteGroupNames(ctx, groups.Names, 10);
    return true;
}

void CloseGroupManager(AppContext& ctx, const GroupList& groups)
{
    WriteGroupNames(ctx, groups.Names, 1000);
    LeaveGroupManager(ctx);
}

void LeaveGroupManager(AppContext& ctx)
{
    if (!ctx.state.Closing)
        ctx.state.DialogOpen = false;
}

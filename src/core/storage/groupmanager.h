// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

struct AppContext;

// The group manager's steps on plain values: the list of groups, adding a name, opening, removing (with the
// renumbering of item files and of GroupIndex) and closing. The manager window shows a GroupList, reads the
// user's choice into it, calls these and shows the list they leave.

inline const QString DefaultGroupEntry = QStringLiteral("Default");
inline const QString TextMaximumGroups = QStringLiteral("Maximum allowed groups reached, please remove unused groups");

struct GroupList
{
    // The named groups, group 1 first. "Default", group 0, heads the list without being one of them.
    QStringList Names;
    // The chosen entry: 0 for "Default", k for group k, -1 for none.
    int Selected = -1;

    // The entries, "Default" included.
    int Count() const { return static_cast<int>(Names.size()) + 1; }
    QString Entry(int index) const { return index == 0 ? DefaultGroupEntry : Names.value(index - 1); }
    QStringList Entries() const { return QStringList{DefaultGroupEntry} + Names; }
};

// The manager's opening: holds back the timed work (DialogOpen) and other list work (Busy), notes the pointer
// position, reads the names (GroupCount), chooses the open group (or "Default" when it has no name; nothing
// when there is no name file) and saves the open group, so that no removal renumbers files under a save.
GroupList OpenGroupManager(AppContext& ctx);

// True when an entry, "Default" included, equals the name exactly (case matters). Pauses 10 ms per entry.
bool GroupNameTaken(AppContext& ctx, const GroupList& groups, const QString& name);

// The entries may not pass MaxGroups, "Default" included: past it, "Maximum allowed groups reached, please
// remove unused groups". True when one more group fits.
bool RoomForGroup(AppContext& ctx, const GroupList& groups);

// "Group n": n one past the named groups counted at opening, passing names already taken.
QString SuggestedGroupName(AppContext& ctx, const GroupList& groups);

enum class AddGroupResult { Added, Empty, Taken, Full };
// Adds a named group at the end and chooses it; the name file is written at once, so that a program ended
// while the manager is open keeps the name. A taken name is refused with "Group Name Already Exists!".
AddGroupResult AddGroup(AppContext& ctx, GroupList& groups, const QString& name);

enum class OpenWay { OkButton, DoubleClick };
// Opens the chosen group: writes the names, stores GroupIndex, loads the group and ends the manager's hold.
// OK refuses with the group-limit message when the list is at MaxGroups. False when the manager stays open
// (refused, or nothing chosen).
bool OpenChosenGroup(AppContext& ctx, GroupList& groups, OpenWay way);

// Removes the chosen group after asking: its item file goes and those after it move down one number, and
// GroupIndex follows the open group (the default group is loaded when the open group went). "Default" cannot
// be removed. True when a group was removed.
bool RemoveChosenGroup(AppContext& ctx, GroupList& groups);

// The manager's Close: writes the names, pausing 1 s where the old file goes, and ends the hold.
void CloseGroupManager(AppContext& ctx, const GroupList& groups);

// Ends the manager's hold on the timed work, unless the program is closing (its shutdown holds it).
void LeaveGroupManager(AppContext& ctx);

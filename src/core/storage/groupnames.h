// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/recordfile.h"

struct AppContext;

// The group-name file "Talvon_grp.tvd": record k (from 1) holds the name of group k, whose items are in
// "GrpData" k ".bin". The default group, number 0, has no record; with no named group the file does not exist.

// Room for a name's bytes in a record after its 2-byte length.
constexpr int MaxGroupNameBytes = RecordLength - 2;

// The name held by one record of the name file.
QString GroupNameFromRecord(const QByteArray& record);
// Group k's name, or no value when the file is missing or ends before record k.
std::optional<QString> ReadGroupName(const QString& path, int k);
// Every name in the file, record 1 first; a missing file gives none.
QStringList ReadGroupNames(const QString& path);

// The longest start of the name whose UTF-8 fits a record, cut between whole characters.
QString FitGroupName(const QString& name);
// The file's bytes for these names: one padded 128-byte record each.
QByteArray PackGroupNames(const QStringList& names);

// Rewrites the name file in DataPath from the named groups (the manager's list without "Default"),
// pausing pauseMs where the old file goes and 10 ms after each record. With no names the file is
// deleted. The new file replaces the old one only when complete; a failure is logged (talvon.storage).
FileError WriteGroupNames(AppContext& ctx, const QStringList& names, int pauseMs);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>

#include "core/storage/groupfile.h"

struct AppContext;

// One 128-byte record of an older version's item file (shorter for the last record of a file; the rest reads
// as zeros). No value when its fields run past the record or its end time is no date.
std::optional<ItemRecord> ReadLegacyRecord(const QByteArray& record);

// Carries item files of older versions over to group item files, once per settings store.
void ConvertLegacyItems(AppContext& ctx);

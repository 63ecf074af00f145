// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct AppContext;

// The bytes of a data file, at most limit of them; no value when it cannot be opened. tooLong tells whether the
// file held more.
std::optional<QByteArray> ReadDataFile(const QString& path, qint64 limit, bool* tooLong = nullptr);

// Keeps a damaged file beside the original as "<name>.damaged" (replacing an older copy), before anything
// rewrites it. Logs what was kept.
void KeepDamagedCopy(const QString& path, const QString& what);

// Files found damaged while loading are named to the user once, after the load, in one message.
void NoteDamagedFile(AppContext& ctx, const QString& path);
void TellDamagedFiles(AppContext& ctx);

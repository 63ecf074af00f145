// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <optional>

struct AppContext;

// The version number a version page announces (its digits one after another), or no value when it has none.
std::optional<double> AnnouncedVersion(QStringView page);

// Once a run, while the user wants it: reads the maker's version page and, when it announces a newer
// version, says so and opens the download page in the browser.
void CheckForUpdate(AppContext& ctx);

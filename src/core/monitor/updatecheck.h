// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;

// Once a run, while the user wants it: reads the maker's version page and, when it announces a newer
// version, says so and opens the download page in the browser.
void CheckForUpdate(AppContext& ctx);

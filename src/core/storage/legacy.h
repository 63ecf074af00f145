// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;

// Carries item files of older versions over to group item files, once per settings store.
void ConvertLegacyItems(AppContext& ctx);

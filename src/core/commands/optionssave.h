// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct AppContext;
struct OptionsForm;

// A country other than the present one is stored as COUNTRY and used at once: the clock is synchronised
// with the new site's city and every row is fetched again from the new site. Both wait with events running.
void ChangeCountry(AppContext& ctx, const QString& country);

// The options window's Save after StoreOptions has taken the form and the window is out of sight: the
// country change, then the time zone, the screen adjustment and the list colour. When the program starts
// to close during the country change, the rest is left undone.
void FinishOptionsSave(AppContext& ctx, const OptionsForm& form);

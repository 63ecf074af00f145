// SPDX-License-Identifier: GPL-3.0-or-later
#include "legacy.h"

// Older item files are not read yet: the conversion lands with its own change, and until then an
// installation is treated as having none.
void ConvertLegacyItems(AppContext&) {}

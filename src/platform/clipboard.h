// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The system clipboard's text (the CLIPBOARD selection, not the mouse selection); empty when it holds no
// text or cannot be read.
QString ClipboardText();

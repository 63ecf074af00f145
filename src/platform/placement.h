// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QSize>

// Where a small window of this size opens for a pointer at this screen position: its corner at ten twips per
// pixel of the pointer, kept inside the screen the pointer is on.
QPoint PlaceAtPointer(QPoint cursor, QSize size);

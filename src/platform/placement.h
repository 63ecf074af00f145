// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a small window of this size opens for a pointer at this screen position: its corner at ten twips per
// pixel of the pointer, kept inside the screen the pointer is on.
QPoint PlaceAtPointer(QPoint cursor, QSize size);

// A main window placement in twips kept on the available area (in twips) of a screen: a size beyond that area or
// too small to use becomes the usual size cut to the area, and a corner that would put part of the window off
// the area is moved back inside.
QRect FitPlacement(QRect twips, QRect availableTwips);
// The same on the available area of the screen the placement would be on (the primary screen when none).
QRect FitPlacementOnScreen(QRect twips);

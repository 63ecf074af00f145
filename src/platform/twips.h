// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

// Places and sizes are kept in twips, 15 to a pixel at 96 dots per inch.
constexpr int TwipsPerPixel = 15;

constexpr int Pixels(int twips)
{
    return twips / TwipsPerPixel;
}

constexpr QRect PixelRect(int left, int top, int width, int height)
{
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

// Small windows open with their corner at ten twips per pixel of the pointer's position, which is two-thirds
// of it in pixels; kept inside the screen so that a pointer near an edge cannot put a window out of reach.
constexpr QPoint PointerPlacement(QPoint cursor, QSize size, QRect screen)
{
    int x = cursor.x() * 10 / TwipsPerPixel;
    int y = cursor.y() * 10 / TwipsPerPixel;
    x = qMax(screen.left(), qMin(x, screen.right() + 1 - size.width()));
    y = qMax(screen.top(), qMin(y, screen.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

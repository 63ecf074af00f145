// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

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

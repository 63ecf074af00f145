// SPDX-License-Identifier: GPL-3.0-or-later
#include "placement.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/twips.h"

QPoint PlaceAtPointer(QPoint cursor, QSize size)
{
    const QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the corner is the pointer's position scaled by ten over
    // TwipsPerPixel, and it is not kept inside any area.
    if (!screen)
        return cursor * 10 / TwipsPerPixel;
    return PointerPlacement(cursor, size, screen->availableGeometry());
}

QRect FitPlacement(QRect twips, QRect area)
{
    // An invalid area, such as an empty one, leaves the placement as it was given.
    if (!area.isValid())
        return twips;
    // The first-run size, and the least that still shows the list and its status bar.
    const QSize usual(9000, 4000);
    const QSize least(3000, 1500);
    QSize size = twips.size();
    // A width under the least or over the area becomes the usual width cut to the area: a width of
    // 20000 on an area 15000 wide becomes min(9000, 15000) = 9000. The height follows the same
    // rule.
    if (size.width() < least.width() || size.width() > area.width())
        size.setWidth(qMin(usual.width(), area.width()));
    if (size.height() < least.height() || size.height() > area.height())
        size.setHeight(qMin(usual.height(), area.height()));
    // The size never exceeds the area by now, so the bounds are ordered: with the area's left at
    // 0, its width 15000 and a window width of 9000, a left of 12000 becomes 6000.
    const int left = qBound(area.left(), twips.left(), area.left() + area.width() - size.width());
    const int top = qBound(area.top(), twips.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(left, top), size);
}

QRect FitPlacementOnScreen(QRect twips)
{
    // The corner is turned from twips into pixels, because Qt finds screens by pixel position.
    const QPoint corner(twips.left() / TwipsPerPixel, twips.top() / TwipsPerPixel);
    const QScreen* screen = QGuiApplication::screenAt(corner);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return twips;
    const QRect pixels = screen->availableGeometry();
    // The screen's pixel area is scaled to twips so that FitPlacement compares figures in the same
    // unit.
    const QRect area(pixels.left() * TwipsPerPixel, pixels.top() * TwipsPerPixel, pixels.width() * TwipsPerPixel,
                     pixels.height() * TwipsPerPixel);
    return FitPlacement(twips, area);
}

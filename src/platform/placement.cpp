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
    if (!screen)
        return cursor * 10 / TwipsPerPixel;
    return PointerPlacement(cursor, size, screen->availableGeometry());
}

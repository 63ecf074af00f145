// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

SystemClipboard::SystemClipboard(QObject* parent)
    : Clipboard(parent)
{
    // When Qt hands out no clipboard object, nothing is connected and Text returns an empty
    // string.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            // QClipboard::changed also fires for the other modes, so only Clipboard passes on.
            if (mode == QClipboard::Clipboard)
                emit Changed();
        });
    }
}

QString SystemClipboard::Text() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixeddialog.h"

#include <QKeyEvent>

// The title hint alone under CustomizeWindowHint drops the close and size buttons.
FixedDialog::FixedDialog(QWidget* parent, Qt::WindowFlags extraFlags)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | extraFlags)
{
}

void FixedDialog::keyPressEvent(QKeyEvent* event)
{
    // Swallowed so QDialog never rejects on Escape.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

// A small window with a fixed frame and no close box, left only through its own buttons: Escape does nothing.
class FixedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FixedDialog(QWidget* parent, Qt::WindowFlags extraFlags = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

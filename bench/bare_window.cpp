// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the program's start: a bare Qt Widgets window that reports its first paint; with --stay it
// stays open until it is ended.
#include <QApplication>
#include <QWidget>

#include "firstpaint.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FirstPaintWindow<QWidget> window(QCoreApplication::arguments().contains(QStringLiteral("--stay")));
    window.resize(640, 400);
    window.setWindowTitle(QStringLiteral("bare window"));
    window.show();
    return QApplication::exec();
}

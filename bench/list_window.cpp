// SPDX-License-Identifier: GPL-3.0-or-later
// The second yardstick for the program's start: a plain list window of the program's shape built from Qt Widgets
// alone (the window icon, a menu bar of six menus, a list of 100 rows in eight columns with a bold header, three
// status panels), so that what the program adds can be told from what any such window costs. It reports its first
// paint as the bare window does, and with --stay stays open until it is ended.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTreeView>

#include "firstpaint.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(TALVON_SOURCE_DIR "/data/icons/org.talvon.Talvon-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    FirstPaintWindow<QMainWindow> window(QCoreApplication::arguments().contains(QStringLiteral("--stay")));
    for (int m = 0; m < 6; ++m) {
        QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Menu %1").arg(m));
        for (int a = 0; a < 10; ++a)
            menu->addAction(QStringLiteral("Command %1").arg(a));
    }
    auto* model = new QStandardItemModel(100, 8, &window);
    for (int row = 0; row < 100; ++row) {
        for (int column = 0; column < 8; ++column)
            model->setItem(row, column, new QStandardItem(QStringLiteral("Lot %1 of the bench group").arg(row)));
    }
    auto* view = new QTreeView;
    view->setModel(model);
    view->setRootIsDecorated(false);
    QFont bold = view->header()->font();
    bold.setBold(true);
    view->header()->setFont(bold);
    window.setCentralWidget(view);
    for (int panel = 0; panel < 3; ++panel)
        window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("Panel %1").arg(panel)));
    window.resize(900, 500);
    window.setWindowTitle(QStringLiteral("list window"));
    window.show();
    return QApplication::exec();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

struct AppContext;
class QWidget;

// The Price History window is built into a module of its own (the only part of the program that links the chart
// libraries), loaded the first time the window opens, so that a start does not load the charts.

// Makes the window of one auction; the module exports it under PriceHistoryFactoryName.
using PriceHistoryFactory = QWidget* (*)(AppContext& ctx, qint64 number, QWidget* parent);
inline constexpr char PriceHistoryFactoryName[] = "talvon_price_history_window";
inline constexpr char PriceHistoryModuleFile[] = "talvon_pricehistory.so";

// Where the module is looked for, in turn: beside the program (the build folder), then where it is installed relative
// to the program, then where it is installed.
QStringList PriceHistoryModulePaths();
// Only for tests: the paths to look in instead, or the factory to use without a module (the window built into the
// test program); an empty list and nullptr go back to the module.
void SetPriceHistoryModulePaths(const QStringList& paths);
void SetPriceHistoryFactory(PriceHistoryFactory factory);

// The window of `number`, loading the module first if it is not yet loaded; nullptr and the reason in `error` when
// the module cannot be loaded (a later call tries again).
QWidget* CreatePriceHistoryWindow(AppContext& ctx, qint64 number, QWidget* parent, QString* error);

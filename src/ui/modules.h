// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Parts of the program that alone need a heavy library (the chart libraries, the sound stack) are built as modules
// of their own and loaded the first time they are needed, so that a start loads none of them.

// Where `file` is looked for, in turn: beside the program (the build folder), then where modules are installed
// relative to the program, then where they are installed.
QStringList ModulePaths(const QString& file);

// The entry point `symbol` of the first of `paths` that exists, loading it with every symbol bound at once so that a
// module that does not fit this program fails here and not in the middle of its work. The module stays loaded for
// the rest of the run. nullptr and the reason in `error` when it cannot be loaded.
void* LoadModuleEntry(const QStringList& paths, const char* symbol, QString* error);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

QStringList ModulePaths(const QString& file)
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList paths{programDir.filePath(file),
                      QDir::cleanPath(programDir.filePath(QStringLiteral(TALVON_MODULE_DIR_FROM_BINDIR "/") + file))};
    const QString installed = QStringLiteral(TALVON_MODULE_DIR "/") + file;
    // cleanPath folds the ".." of the relative location into a plain path, so when it leads to the
    // installed folder the text matches and that folder is not looked in twice.
    if (!paths.contains(installed))
        paths.append(installed);
    return paths;
}

void* LoadModuleEntry(const QStringList& paths, const char* symbol, QString* error)
{
    QString found;
    // Only existence is tested: the first file present is the one loaded, and a later path is
    // never tried even when that file fails to load.
    for (const QString& path : paths) {
        if (QFileInfo::exists(path)) {
            found = path;
            break;
        }
    }
    if (found.isEmpty()) {
        *error = QStringLiteral("%1 is not in %2.")
                     .arg(QFileInfo(paths.value(0)).fileName(), QFileInfo(paths.value(paths.size() - 1)).absolutePath());
        return nullptr;
    }
    // The library stays loaded when this object goes: only unload() would take it away.
    QLibrary module(found);
    // The hint must be set before resolve(), which is what loads the library.
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    QFunctionPointer entry = module.resolve(symbol);
    if (!entry) {
        *error = module.errorString();
        // A module that lacks the symbol is let go, so it is not held for the rest of the run.
        module.unload();
        return nullptr;
    }
    return reinterpret_cast<void*>(entry);
}

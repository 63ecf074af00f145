// SPDX-License-Identifier: GPL-3.0-or-later
#include "pricehistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

QStringList& PathsOverride()
{
    static QStringList paths;
    return paths;
}

PriceHistoryFactory& Factory()
{
    static PriceHistoryFactory factory = nullptr;
    return factory;
}

} // namespace

QStringList PriceHistoryModulePaths()
{
    if (!PathsOverride().isEmpty())
        return PathsOverride();
    const QString file = QString::fromLatin1(PriceHistoryModuleFile);
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList paths{programDir.filePath(file),
                      QDir::cleanPath(programDir.filePath(QStringLiteral(TALVON_MODULE_DIR_FROM_BINDIR "/") + file))};
    const QString installed = QStringLiteral(TALVON_MODULE_DIR "/") + file;
    if (!paths.contains(installed))
        paths.append(installed);
    return paths;
}

void SetPriceHistoryModulePaths(const QStringList& paths)
{
    PathsOverride() = paths;
    Factory() = nullptr;
}

void SetPriceHistoryFactory(PriceHistoryFactory factory)
{
    Factory() = factory;
}

QWidget* CreatePriceHistoryWindow(AppContext& ctx, qint64 number, QWidget* parent, QString* error)
{
    if (!Factory()) {
        const QStringList paths = PriceHistoryModulePaths();
        QString found;
        for (const QString& path : paths) {
            if (QFileInfo::exists(path)) {
                found = path;
                break;
            }
        }
        if (found.isEmpty()) {
            *error = QStringLiteral("%1 is not in %2.")
                         .arg(QString::fromLatin1(PriceHistoryModuleFile),
                              QFileInfo(paths.value(paths.size() - 1)).absolutePath());
            return nullptr;
        }
        // Every symbol resolved at once, so that a module that does not fit this program fails here and not in
        // the middle of drawing. The module stays loaded for the rest of the run.
        auto* module = new QLibrary(found);
        module->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        const auto factory = reinterpret_cast<PriceHistoryFactory>(module->resolve(PriceHistoryFactoryName));
        if (!factory) {
            *error = module->errorString();
            module->unload();
            delete module;
            return nullptr;
        }
        Factory() = factory;
    }
    return Factory()(ctx, number, parent);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "pricehistory.h"

#include "modules.h"

namespace {

// Function-local statics are created on first use, before any test sets them.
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
    // An empty override falls back to the usual module locations.
    return ModulePaths(QString::fromLatin1(PriceHistoryModuleFile));
}

void SetPriceHistoryModulePaths(const QStringList& paths)
{
    PathsOverride() = paths;
    // Clears the cached factory so the next window loads the module from the new paths.
    Factory() = nullptr;
}

void SetPriceHistoryFactory(PriceHistoryFactory factory)
{
    Factory() = factory;
}

QWidget* CreatePriceHistoryWindow(AppContext& ctx, qint64 number, QWidget* parent, QString* error)
{
    // The factory is cached after the first successful load. A failed load leaves it null, so the
    // next call tries again.
    if (!Factory()) {
        const auto factory =
            reinterpret_cast<PriceHistoryFactory>(LoadModuleEntry(PriceHistoryModulePaths(), PriceHistoryFactoryName, error));
        if (!factory)
            return nullptr;
        Factory() = factory;
    }
    return Factory()(ctx, number, parent);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsstore.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

QString EntryName(const QString& section, const QString& key)
{
    return section.toUpper() + u'/' + key.toUpper();
}

} // namespace

QString SettingsStore::FilePath(const QString& application)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Talvon/") +
           application + QStringLiteral(".ini");
}

QString SettingsStore::Read(const QString& application, const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const QSettings settings(FilePath(application), QSettings::IniFormat);
    const QVariant value = settings.value(EntryName(section, key));
    return value.isValid() ? value.toString() : defaultValue;
}

bool SettingsStore::Contains(const QString& application, const QString& section, const QString& key) const
{
    const QSettings settings(FilePath(application), QSettings::IniFormat);
    return settings.contains(EntryName(section, key));
}

void SettingsStore::Write(const QString& application, const QString& section, const QString& key, const QString& value)
{
    QSettings settings(FilePath(application), QSettings::IniFormat);
    settings.setValue(EntryName(section, key), value);
    settings.sync();
}

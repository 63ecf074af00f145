// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsstore.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include "logging.h"

namespace {

QString EntryName(const QString& section, const QString& key)
{
    // Upper-casing makes section and key ignore case: "Main" and "width" give "MAIN/WIDTH".
    return section.toUpper() + u'/' + key.toUpper();
}

} // namespace

QString SettingsStore::FilePath(const QString& application)
{
    // One INI file per application name, in a fixed folder under the user's general configuration
    // location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Talvon/") +
           application + QStringLiteral(".ini");
}

QString SettingsStore::Read(const QString& application, const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const QSettings settings(FilePath(application), QSettings::IniFormat);
    const QVariant value = settings.value(EntryName(section, key));
    // A missing key gives the default; a key present with an empty value gives the empty text.
    return value.isValid() ? value.toString() : defaultValue;
}

bool SettingsStore::Contains(const QString& application, const QString& section, const QString& key) const
{
    const QSettings settings(FilePath(application), QSettings::IniFormat);
    return settings.contains(EntryName(section, key));
}

void SettingsStore::Write(const QString& application, const QString& section, const QString& key, const QString& value)
{
    const QString path = FilePath(application);
    QSettings settings(path, QSettings::IniFormat);
    // Writing rewrites the whole file and drops what it could not parse: a damaged file is kept aside first.
    if (settings.status() == QSettings::FormatError) {
        const QString copy = path + QStringLiteral(".damaged");
        // The old copy is removed first because QFile::copy does not replace an existing file.
        QFile::remove(copy);
        QFile::copy(path, copy);
        qCWarning(lcStorage) << path << "was damaged; kept as" << copy;
    }
    settings.setValue(EntryName(section, key), value);
    // The file is written now rather than when the settings object is destroyed; the outcome of
    // the write is not checked here.
    settings.sync();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TestProfile::TestProfile()
{
    // The folders exist before the XDG variables point at them. The runtime folder is made
    // owner-only, as the XDG base directory rules require. Test mode is switched off so that
    // QStandardPaths follows these variables.
    QDir().mkpath(ConfigHome());
    QDir().mkpath(DataHome());
    QDir().mkpath(RuntimeDir());
    QFile::setPermissions(RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", ConfigHome().toLocal8Bit());
    qputenv("XDG_DATA_HOME", DataHome().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", RuntimeDir().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);
}

TestProfile::~TestProfile()
{
    // m_oldLocale holds the default locale from construction, so a locale a test sets does not
    // leak into the next test.
    QLocale::setDefault(m_oldLocale);
}

QString TestProfile::DataPath() const
{
    return DataHome() + QStringLiteral("/Talvon/Data/");
}

void TestProfile::WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // When the file cannot be opened, nothing is written and nothing is reported.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray TestProfile::ReadFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as empty, the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

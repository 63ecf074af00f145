// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <QTemporaryDir>

// A throw-away user profile: XDG config, data and runtime folders in a temporary directory, so that
// settings, data files and the instance lock of one test never meet another's. Restores the locale.
class TestProfile
{
public:
    TestProfile();
    ~TestProfile();

    QString Root() const { return m_dir.path(); }
    QString ConfigHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString DataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString RuntimeDir() const { return m_dir.path() + QStringLiteral("/runtime"); }
    // The data folder the program uses by default in this profile (ends in a separator).
    QString DataPath() const;

    // Writes a file (creating its folder) with the given bytes.
    static void WriteFile(const QString& path, const QByteArray& bytes);
    static QByteArray ReadFile(const QString& path);

private:
    QTemporaryDir m_dir;
    QLocale m_oldLocale;
};

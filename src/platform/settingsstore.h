// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The per-user store of single text values by application, section and key. Each application is an
// INI file, $XDG_CONFIG_HOME/Talvon/<application>.ini; keys are upper-cased so they compare without regard
// to case. Values are kept verbatim, a leading blank included.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    QString Read(const QString& application, const QString& section, const QString& key,
                 const QString& defaultValue = QString()) const;
    bool Contains(const QString& application, const QString& section, const QString& key) const;
    void Write(const QString& application, const QString& section, const QString& key, const QString& value);

    static QString FilePath(const QString& application);
};

inline const QString AppTavo = QStringLiteral("Tavo");
inline const QString AppKestrin = QStringLiteral("Kestrin");

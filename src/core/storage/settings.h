// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include "core/state/sharedstate.h"
#include "platform/recordfile.h"

struct AppContext;

inline const QString OptionsFileName = QStringLiteral("Talvon_opt.tvd");
inline const QString ConfigFileName = QStringLiteral("Talvon_cfg.tvd");
inline const QString SoundFileName = QStringLiteral("Talvon_cfg2.tvd");
inline const QString RunMarkerFileName = QStringLiteral("Talvon_rnt.tvd");
inline const QString GroupNamesFileName = QStringLiteral("Talvon_grp.tvd");

inline const QString SectionOptions = QStringLiteral("OPTIONS");
inline const QString SectionDefinitions = QStringLiteral("DEFINITIONS");
inline const QString SectionHosts = QStringLiteral("HOSTS");

// Paths written into new settings on Windows name programs and sounds that do not exist here; the
// Linux equivalents are the desktop's opener and the alert sound installed with the program.
QString DefaultBrowserPath();
QString DefaultSoundPath();

QByteArray PackOptions(const OptionsRecord& options);
QByteArray PackConfig(const ConfigRecord& config);
QByteArray PackSound(const SoundRecord& sound);
OptionsRecord UnpackOptions(const QByteArray& record);
ConfigRecord UnpackConfig(const QByteArray& record);
SoundRecord UnpackSound(const QByteArray& record);

// On failure, reason (when given) receives the system's words for it.
FileError WriteOptions(AppContext& ctx, QString* reason = nullptr);
FileError WriteConfig(AppContext& ctx, QString* reason = nullptr);
FileError WriteSound(AppContext& ctx, QString* reason = nullptr);
// The records held by these bytes, each field that no version of the program writes (out of its range, a
// text cut short, a boolean other than -1 and 0) replaced by its first-run value; damaged tells whether any was.
OptionsRecord CheckOptions(const QByteArray& record, bool* damaged = nullptr);
ConfigRecord CheckConfig(const QByteArray& record, int maxGroups, bool* damaged = nullptr);
SoundRecord CheckSound(const QByteArray& record, bool* damaged = nullptr);

// Reads the three records into the context, checked as above; a damaged file is kept as "<name>.damaged"
// before the next save rewrites it.
void ReadOptions(AppContext& ctx);
void ReadConfig(AppContext& ctx);
void ReadSound(AppContext& ctx);

// Reads "TMOUT" into TimeoutMinutes (5, stored, when 0 or less) and makes sure the data folder exists.
void PrepareStorage(AppContext& ctx);
void ApplyBroadbandDefaults(AppContext& ctx);
void ApplyDialupDefaults(AppContext& ctx);
// Asks "Do you have a BROADBAND connection?" and applies the matching defaults.
void AskConnection(AppContext& ctx);

// A file of the data folder: the folder's path followed directly by the name.
QString DataFile(const AppContext& ctx, const QString& name);

// "TMOUT" as a whole number of minutes (0 when missing or no number).
qint32 ReadTimeoutMinutes(AppContext& ctx);

// "READAHEAD": how many item-page transfers a pass keeps in flight to one host, 1 to 8 (4 when missing or no
// number; 1 reads nothing ahead).
qint32 ReadAheadSetting(AppContext& ctx);
inline constexpr qint32 DefaultReadAhead = 4;
inline constexpr qint32 MaxReadAhead = 8;

// A settings-store value of application Tavo, section OPTIONS.
QString ReadOption(AppContext& ctx, const QString& key, const QString& defaultValue = QString());
void WriteOption(AppContext& ctx, const QString& key, const QString& value);

// SnipeSeconds / 5 and UpdateMinutes * 12 as tick counts.
qint32 SnipeTicksFor(const OptionsRecord& options);
qint32 UpdateTicksFor(const OptionsRecord& options);

// Base address of a site from section HOSTS, falling back to the real site.
enum class Host { ItemUs, ItemUk, SearchUs, SearchUk, Time, Maker };
QString HostBase(AppContext& ctx, Host host);

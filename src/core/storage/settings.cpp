// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/storage/storagefiles.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/settingsstore.h"

namespace {

// First-run ProgramSpeed; CheckConfig also puts it in place of a stored value outside 100 to
// 0x7fff.
constexpr qint16 DefaultProgramSpeed = 5000;

// Far beyond any screen (about 13,000 pixels): such a placement was not written by a window.
constexpr qint32 MaxPlacementTwips = 200000;

// First-run options, shared by both connection choices (which then overwrite UpdateMinutes) and by
// CheckOptions, whose fallbacks for out-of-range fields come from here.
OptionsRecord CommonOptions()
{
    OptionsRecord o;
    o.UpdateMinutes = 5;
    o.SnipeSeconds = 5;
    o.AlertMinutes = 15;
    o.RemoveEnded = false;
    o.BrowserPath = DefaultBrowserPath();
    o.SoundPath = DefaultSoundPath();
    o.ClipboardActive = true;
    return o;
}

// First-run configuration and CheckConfig's fallbacks; the window placement is in the same twips
// as MaxPlacementTwips, and each value here lies inside the ranges CheckConfig accepts.
ConfigRecord CommonConfig()
{
    ConfigRecord c;
    c.GroupIndex = 0;
    c.CheckUpdates = true;
    c.SyncTime = true;
    c.SyncAccuracy = 3000;
    c.ProgramSpeed = DefaultProgramSpeed;
    c.UpdateActive = true;
    c.MaxSnipeItems = 8;
    c.ColourScheme = 1;
    c.WindowLeft = 1000;
    c.WindowTop = 3000;
    c.WindowWidth = 9000;
    c.WindowHeight = 4000;
    return c;
}

// Options and configuration are reset whole, but of the sound record only the sample path; its
// spare fields keep what they held.
void ApplyCommonDefaults(AppContext& ctx)
{
    ctx.state.Options = CommonOptions();
    ctx.state.Config = CommonConfig();
    ctx.state.AlertSound.SamplePath = DefaultSoundPath();
}

// Reads fields of a record and replaces each one that no version of the program would have written by the
// first-run value, noting that the record was damaged.
class CheckedReader
{
public:
    // ReadRecordChecked reads at most RecordLength + 1 bytes, so one byte beyond a record is
    // enough to mark the file as damaged here.
    explicit CheckedReader(const QByteArray& bytes)
        : m_reader(bytes)
    {
        // More than one record: the file was not written by the program.
        m_damaged = bytes.size() > RecordLength;
    }

    // The field is read even when it is rejected, so the fields after it are still read from their
    // own places.
    qint16 Int16(qint16 low, qint16 high, qint16 fallback)
    {
        return Checked<qint16>(m_reader.Int16(), low, high, fallback);
    }
    qint32 Int32(qint32 low, qint32 high, qint32 fallback)
    {
        return Checked<qint32>(m_reader.Int32(), low, high, fallback);
    }
    // Booleans are stored as -1 for true and 0 for false; any other value, such as 1, gives the
    // fallback and marks damage.
    bool Bool(bool fallback)
    {
        const qint16 raw = m_reader.Int16();
        if (raw == -1 || raw == 0)
            return raw == -1;
        m_damaged = true;
        return fallback;
    }
    // A text cut by the end of the data, or holding control characters, is no path the program wrote.
    QString Text(const QString& fallback)
    {
        // The text is read before the checks, so the reader moves past it either way; a tab or a
        // line break counts as a control character.
        const QString text = m_reader.Text();
        const bool control = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
        if (m_reader.RanPastEnd() || control) {
            m_damaged = true;
            return fallback;
        }
        return text;
    }
    // Not checked here: the caller decides what the bytes may hold, as CheckSound does.
    QByteArray Bytes(int count) { return m_reader.Bytes(count); }
    void NoteDamage() { m_damaged = true; }
    // Running past the end also counts, so a record shorter than the fields read is damaged even
    // when every value that was read lay in range.
    bool Damaged() const { return m_damaged || m_reader.RanPastEnd(); }

private:
    // Both bounds are inclusive: with 1 to 1440, both 1 and 1440 pass and 0 gives the fallback.
    template <typename T> T Checked(T value, T low, T high, T fallback)
    {
        if (value >= low && value <= high)
            return value;
        m_damaged = true;
        return fallback;
    }

    RecordReader m_reader;
    bool m_damaged = false;
};

} // namespace

QString DefaultBrowserPath()
{
    return QStringLiteral("xdg-open");
}

QString DefaultSoundPath()
{
    return DefaultAlertSoundPath();
}

// The field order and widths here are the file format: UnpackOptions and CheckOptions read the
// same order, and changing it on one side misreads every stored file.
QByteArray PackOptions(const OptionsRecord& o)
{
    RecordWriter w;
    w.Int16(o.UpdateMinutes);
    w.Int16(o.SnipeSeconds);
    w.Int16(o.AlertMinutes);
    w.Bool(o.RemoveEnded);
    w.Text(o.BrowserPath);
    w.Text(o.SoundPath);
    w.Bool(o.ClipboardActive);
    return w.Data();
}

// Same rule as PackOptions: UnpackConfig and CheckConfig must read these fields in this order and
// with these widths.
QByteArray PackConfig(const ConfigRecord& c)
{
    RecordWriter w;
    w.Int16(c.GroupIndex);
    w.Bool(c.CheckUpdates);
    w.Bool(c.SyncTime);
    w.Int32(c.SyncAccuracy);
    w.Int16(c.ProgramSpeed);
    w.Bool(c.UpdateActive);
    w.Int16(c.MaxSnipeItems);
    w.Int16(c.ColourScheme);
    w.Int32(c.WindowLeft);
    w.Int32(c.WindowTop);
    w.Int32(c.WindowWidth);
    w.Int32(c.WindowHeight);
    return w.Data();
}

// SpareBytes is written whole, at its full fixed size, after the two texts.
QByteArray PackSound(const SoundRecord& s)
{
    RecordWriter w;
    w.Text(s.SamplePath);
    w.Text(s.SpareText);
    w.Bytes(QByteArray(s.SpareBytes.data(), static_cast<qsizetype>(s.SpareBytes.size())));
    return w.Data();
}

// The fields are taken as stored, with no range checks; CheckOptions is the reading that replaces
// bad values.
OptionsRecord UnpackOptions(const QByteArray& record)
{
    RecordReader r(record);
    OptionsRecord o;
    o.UpdateMinutes = r.Int16();
    o.SnipeSeconds = r.Int16();
    o.AlertMinutes = r.Int16();
    o.RemoveEnded = r.Bool();
    o.BrowserPath = r.Text();
    o.SoundPath = r.Text();
    o.ClipboardActive = r.Bool();
    return o;
}

ConfigRecord UnpackConfig(const QByteArray& record)
{
    RecordReader r(record);
    ConfigRecord c;
    c.GroupIndex = r.Int16();
    c.CheckUpdates = r.Bool();
    c.SyncTime = r.Bool();
    c.SyncAccuracy = r.Int32();
    c.ProgramSpeed = r.Int16();
    c.UpdateActive = r.Bool();
    c.MaxSnipeItems = r.Int16();
    c.ColourScheme = r.Int16();
    c.WindowLeft = r.Int32();
    c.WindowTop = r.Int32();
    c.WindowWidth = r.Int32();
    c.WindowHeight = r.Int32();
    return c;
}

SoundRecord UnpackSound(const QByteArray& record)
{
    RecordReader r(record);
    SoundRecord s;
    s.SamplePath = r.Text();
    s.SpareText = r.Text();
    // Only as many bytes as the reader gives are copied; the rest of SpareBytes keeps the value
    // the record starts with.
    const QByteArray spare = r.Bytes(static_cast<int>(s.SpareBytes.size()));
    std::copy(spare.cbegin(), spare.cend(), s.SpareBytes.begin());
    return s;
}

// The record is packed afresh from the context's current options on each call.
FileError WriteOptions(AppContext& ctx, QString* reason)
{
    return WriteRecordFile(DataFile(ctx, OptionsFileName), PackOptions(ctx.state.Options), reason);
}

FileError WriteConfig(AppContext& ctx, QString* reason)
{
    return WriteRecordFile(DataFile(ctx, ConfigFileName), PackConfig(ctx.state.Config), reason);
}

FileError WriteSound(AppContext& ctx, QString* reason)
{
    return WriteRecordFile(DataFile(ctx, SoundFileName), PackSound(ctx.state.AlertSound), reason);
}

// Each field is checked in the order PackOptions writes it; a stored UpdateMinutes of 0, for
// example, becomes 5 and damaged is set.
OptionsRecord CheckOptions(const QByteArray& record, bool* damaged)
{
    const OptionsRecord d = CommonOptions();
    CheckedReader r(record);
    OptionsRecord o;
    o.UpdateMinutes = r.Int16(1, 1440, d.UpdateMinutes);
    o.SnipeSeconds = r.Int16(0, 3600, d.SnipeSeconds);
    o.AlertMinutes = r.Int16(0, 1440, d.AlertMinutes);
    o.RemoveEnded = r.Bool(d.RemoveEnded);
    o.BrowserPath = r.Text(d.BrowserPath);
    o.SoundPath = r.Text(d.SoundPath);
    o.ClipboardActive = r.Bool(d.ClipboardActive);
    if (damaged)
        *damaged = r.Damaged();
    return o;
}

ConfigRecord CheckConfig(const QByteArray& record, int maxGroups, bool* damaged)
{
    const ConfigRecord d = CommonConfig();
    CheckedReader r(record);
    ConfigRecord c;
    // maxGroups is clamped to 1 to 0x7fff before the minus one so the bound fits a qint16: with 50
    // groups GroupIndex may be 0 to 49, and with 0 or less only 0 is accepted.
    c.GroupIndex = r.Int16(0, static_cast<qint16>(qBound(1, maxGroups, 0x7fff) - 1), d.GroupIndex);
    c.CheckUpdates = r.Bool(d.CheckUpdates);
    c.SyncTime = r.Bool(d.SyncTime);
    c.SyncAccuracy = r.Int32(0, 600000, d.SyncAccuracy);
    // A tick much shorter than this would keep the processor busy.
    c.ProgramSpeed = r.Int16(100, 0x7fff, d.ProgramSpeed);
    c.UpdateActive = r.Bool(d.UpdateActive);
    c.MaxSnipeItems = r.Int16(0, 100, d.MaxSnipeItems);
    // Only schemes 1 to 5 are accepted; any other value falls back to scheme 1.
    c.ColourScheme = r.Int16(1, 5, d.ColourScheme);
    // A negative corner is the minimised window's and is replaced at load; only absurd values are damage.
    c.WindowLeft = r.Int32(-MaxPlacementTwips, MaxPlacementTwips, d.WindowLeft);
    c.WindowTop = r.Int32(-MaxPlacementTwips, MaxPlacementTwips, d.WindowTop);
    c.WindowWidth = r.Int32(1, MaxPlacementTwips, d.WindowWidth);
    c.WindowHeight = r.Int32(1, MaxPlacementTwips, d.WindowHeight);
    if (damaged)
        *damaged = r.Damaged();
    return c;
}

SoundRecord CheckSound(const QByteArray& record, bool* damaged)
{
    CheckedReader r(record);
    SoundRecord s;
    // A sample path that holds a control character or is cut short becomes the installed alert
    // sound.
    s.SamplePath = r.Text(DefaultSoundPath());
    s.SpareText = r.Text(QString());
    const QByteArray spare = r.Bytes(static_cast<int>(s.SpareBytes.size()));
    // Never set by the program: anything there but empty text and zeros is damage, and is not kept.
    if (!s.SpareText.isEmpty() || spare.count('\0') != spare.size()) {
        r.NoteDamage();
        s.SpareText.clear();
    }
    if (damaged)
        *damaged = r.Damaged();
    return s;
}

namespace {

// A record file whose content no version of the program wrote is kept beside itself before the next save
// rewrites it with the checked values.
QByteArray ReadRecordChecked(AppContext& ctx, const QString& name, bool& damaged, const auto& check)
{
    // A missing file reads as no bytes; the check still fills the context, and no copy is kept
    // because there is no file to copy.
    const QString path = DataFile(ctx, name);
    bool tooLong = false;
    const QByteArray bytes = ReadDataFile(path, RecordLength + 1, &tooLong).value_or(QByteArray());
    // The check both stores the checked record in the context and reports damage; the copy is made
    // after it, from the file as it was found.
    check(bytes, &damaged);
    if (damaged && QFile::exists(path))
        KeepDamagedCopy(path, name);
    return bytes;
}

} // namespace

void ReadOptions(AppContext& ctx)
{
    bool damaged = false;
    ReadRecordChecked(ctx, OptionsFileName, damaged,
                      [&ctx](const QByteArray& b, bool* d) { ctx.state.Options = CheckOptions(b, d); });
}

void ReadConfig(AppContext& ctx)
{
    bool damaged = false;
    // An older version let the groups grow past the limit: every named group (128-byte records) can be open.
    const int named = static_cast<int>(QFileInfo(ctx.state.DataPath + GroupNamesFileName).size() / 128) + 1;
    // A MaxGroups of 0 or less counts as 50; with 50 and 51 named groups the limit is 51, so a
    // GroupIndex of 0 to 50 is kept.
    const int maxGroups = std::max(ctx.state.MaxGroups > 0 ? int(ctx.state.MaxGroups) : 50, named);
    ReadRecordChecked(ctx, ConfigFileName, damaged, [&ctx, maxGroups](const QByteArray& b, bool* d) {
        ctx.state.Config = CheckConfig(b, maxGroups, d);
    });
}

void ReadSound(AppContext& ctx)
{
    bool damaged = false;
    ReadRecordChecked(ctx, SoundFileName, damaged,
                      [&ctx](const QByteArray& b, bool* d) { ctx.state.AlertSound = CheckSound(b, d); });
}

// Nothing is put between the two, so DataPath must end with a separator: "/data/" and
// "Talvon_cfg.tvd" join into "/data/Talvon_cfg.tvd".
QString DataFile(const AppContext& ctx, const QString& name)
{
    return ctx.state.DataPath + name;
}

qint32 ReadTimeoutMinutes(AppContext& ctx)
{
    // A conversion that fails gives 0, which PrepareStorage treats as missing and replaces with 5.
    return ToInt32(LeadingNumber(ReadOption(ctx, QStringLiteral("TMOUT")))).value_or(0);
}

qint32 ReadAheadSetting(AppContext& ctx)
{
    const QString text = ReadOption(ctx, QStringLiteral("READAHEAD"));
    const qint32 value = ToInt32(LeadingNumber(text)).value_or(0);
    // So "0", a negative number or no number gives 4, and "12" is cut down to 8.
    if (value < 1)
        return DefaultReadAhead;
    return std::min(value, MaxReadAhead);
}

QString ReadOption(AppContext& ctx, const QString& key, const QString& defaultValue)
{
    return ctx.settings->Read(AppTavo, SectionOptions, key, defaultValue);
}

void WriteOption(AppContext& ctx, const QString& key, const QString& value)
{
    ctx.settings->Write(AppTavo, SectionOptions, key, value);
}

void PrepareStorage(AppContext& ctx)
{
    // A data path that is not a folder path (a damaged settings file) would scatter the files wherever the program
    // was started: the default folder is used and stored instead.
    const QString& path = ctx.state.DataPath;
    const bool control = std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20; });
    // An empty path is left alone; only a path with a control character or a relative one, such as
    // "data/", is replaced.
    if (!path.isEmpty() && (control || !QDir::isAbsolutePath(path))) {
        qCWarning(lcStorage) << "the stored data folder" << path << "is no folder path; using the default";
        // The settings file is copied before PRGPATH is rewritten, so the copy still holds the
        // value that was found.
        KeepDamagedCopy(SettingsStore::FilePath(AppTavo), AppTavo + QStringLiteral(".ini"));
        ctx.state.DataPath = DefaultDataPath();
        ctx.settings->Write(AppTavo, SectionDefinitions, QStringLiteral("PRGPATH"), ctx.state.DataPath);
    }
    ctx.state.TimeoutMinutes = ReadTimeoutMinutes(ctx);
    if (ctx.state.TimeoutMinutes <= 0) {
        ctx.state.TimeoutMinutes = 5;
        WriteOption(ctx, QStringLiteral("TMOUT"), QStringLiteral("5"));
    }
    const QDir folder(ctx.state.DataPath);
    if (!folder.exists() || folder.isEmpty()) {
        // The default folder lies under the per-user data folder, whose parents a new account may not
        // have yet, so the whole path is made; a failure is passed over.
        QDir().mkpath(QDir::cleanPath(ctx.state.DataPath));
    }
}

void ApplyBroadbandDefaults(AppContext& ctx)
{
    // Only the stored TMOUT changes; the context's TimeoutMinutes keeps the value PrepareStorage
    // read.
    WriteOption(ctx, QStringLiteral("TMOUT"), QStringLiteral("5"));
    // The common defaults go first because the two lines after them overwrite two of their values.
    ApplyCommonDefaults(ctx);
    ctx.state.Options.UpdateMinutes = 5;
    ctx.state.Config.MaxSnipeItems = 8;
}

void ApplyDialupDefaults(AppContext& ctx)
{
    WriteOption(ctx, QStringLiteral("TMOUT"), QStringLiteral("10"));
    ApplyCommonDefaults(ctx);
    ctx.state.Options.UpdateMinutes = 15;
    ctx.state.Config.MaxSnipeItems = 4;
}

void AskConnection(AppContext& ctx)
{
    const auto answer = ctx.prompts->Question(QStringLiteral("Do you have a BROADBAND connection?"), ProgramName);
    // Any answer but Yes applies the dial-up defaults.
    if (answer == Prompts::Answer::Yes)
        ApplyBroadbandDefaults(ctx);
    else
        ApplyDialupDefaults(ctx);
}

qint32 SnipeTicksFor(const OptionsRecord& options)
{
    // Ticks of five seconds: 13 seconds gives 2.6, rounded to 3, and 7 gives 1.4, rounded to 1;
    // whole seconds divided by 5 never end in exactly one half, so the half-even rule never
    // decides.
    return static_cast<qint32>(RoundHalfEven(options.SnipeSeconds / 5.0));
}

qint32 UpdateTicksFor(const OptionsRecord& options)
{
    // Twelve five-second ticks to the minute, so 5 minutes gives 60; the product is taken in 32
    // bits, so even 1440 minutes (17280 ticks) fits.
    return static_cast<qint32>(options.UpdateMinutes) * 12;
}

QString HostBase(AppContext& ctx, Host host)
{
    struct Entry
    {
        const char16_t* key;
        const char16_t* real;
    };
    static constexpr Entry entries[] = {
        {u"ITEM_US", u"https://cgi.ebay.com"},      {u"ITEM_UK", u"https://cgi.ebay.co.uk"},
        {u"SEARCH_US", u"https://search.ebay.com"}, {u"SEARCH_UK", u"https://search.ebay.co.uk"},
        {u"TIME", u"https://time.talvon.example"},  {u"MAKER", u"https://www.talvon.example"}};
    // The table follows the order of enum Host, which this cast relies on: Host::Time, the fifth
    // value, picks the fifth entry.
    const Entry& entry = entries[static_cast<int>(host)];
    QString base =
        ctx.settings->Read(AppTavo, SectionHosts, QString::fromUtf16(entry.key), QString::fromUtf16(entry.real));
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

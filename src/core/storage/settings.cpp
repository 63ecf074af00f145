// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include <QDir>
#include <QFileInfo>

#include "core/state/context.h"
#include "core/state/services.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/settingsstore.h"

namespace {

constexpr qint16 DefaultProgramSpeed = 5000;

void ApplyCommonDefaults(AppContext& ctx)
{
    OptionsRecord& o = ctx.state.Options;
    o.SnipeSeconds = 5;
    o.AlertMinutes = 15;
    o.RemoveEnded = false;
    o.BrowserPath = DefaultBrowserPath();
    o.SoundPath = DefaultSoundPath();
    o.ClipboardActive = true;

    ConfigRecord& c = ctx.state.Config;
    c.GroupIndex = 0;
    c.CheckUpdates = true;
    c.SyncTime = true;
    c.SyncAccuracy = 3000;
    c.ProgramSpeed = DefaultProgramSpeed;
    c.UpdateActive = true;
    c.ColourScheme = 1;
    c.WindowLeft = 1000;
    c.WindowTop = 3000;
    c.WindowWidth = 9000;
    c.WindowHeight = 4000;

    ctx.state.AlertSound.SamplePath = DefaultSoundPath();
}

} // namespace

QString DefaultBrowserPath()
{
    return QStringLiteral("xdg-open");
}

QString DefaultSoundPath()
{
    return DefaultAlertSoundPath();
}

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

QByteArray PackSound(const SoundRecord& s)
{
    RecordWriter w;
    w.Text(s.SamplePath);
    w.Text(s.SpareText);
    w.Bytes(QByteArray(s.SpareBytes.data(), static_cast<qsizetype>(s.SpareBytes.size())));
    return w.Data();
}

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
    const QByteArray spare = r.Bytes(static_cast<int>(s.SpareBytes.size()));
    std::copy(spare.cbegin(), spare.cend(), s.SpareBytes.begin());
    return s;
}

FileError WriteOptions(AppContext& ctx)
{
    return WriteRecordFile(DataFile(ctx, OptionsFileName), PackOptions(ctx.state.Options));
}

FileError WriteConfig(AppContext& ctx)
{
    return WriteRecordFile(DataFile(ctx, ConfigFileName), PackConfig(ctx.state.Config));
}

FileError WriteSound(AppContext& ctx)
{
    return WriteRecordFile(DataFile(ctx, SoundFileName), PackSound(ctx.state.AlertSound));
}

void ReadOptions(AppContext& ctx)
{
    ctx.state.Options = UnpackOptions(ReadRecordFile(DataFile(ctx, OptionsFileName)));
    // A zero interval would make every load re-place the window and the update pass run on every tick.
    if (ctx.state.Options.UpdateMinutes <= 0)
        ctx.state.Options.UpdateMinutes = 5;
}

void ReadConfig(AppContext& ctx)
{
    ctx.state.Config = UnpackConfig(ReadRecordFile(DataFile(ctx, ConfigFileName)));
    // A zero tick interval would spin the processor.
    if (ctx.state.Config.ProgramSpeed <= 0)
        ctx.state.Config.ProgramSpeed = DefaultProgramSpeed;
}

void ReadSound(AppContext& ctx)
{
    ctx.state.AlertSound = UnpackSound(ReadRecordFile(DataFile(ctx, SoundFileName)));
}

QString DataFile(const AppContext& ctx, const QString& name)
{
    return ctx.state.DataPath + name;
}

qint32 ReadTimeoutMinutes(AppContext& ctx)
{
    return ToInt32(LeadingNumber(ReadOption(ctx, QStringLiteral("TMOUT")))).value_or(0);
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
    WriteOption(ctx, QStringLiteral("TMOUT"), QStringLiteral("5"));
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
    if (answer == Prompts::Answer::Yes)
        ApplyBroadbandDefaults(ctx);
    else
        ApplyDialupDefaults(ctx);
}

qint32 SnipeTicksFor(const OptionsRecord& options)
{
    return static_cast<qint32>(RoundHalfEven(options.SnipeSeconds / 5.0));
}

qint32 UpdateTicksFor(const OptionsRecord& options)
{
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
    const Entry& entry = entries[static_cast<int>(host)];
    QString base =
        ctx.settings->Read(AppTavo, SectionHosts, QString::fromUtf16(entry.key), QString::fromUtf16(entry.real));
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

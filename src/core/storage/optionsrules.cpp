// SPDX-License-Identifier: GPL-3.0-or-later
#include "optionsrules.h"

#include <algorithm>
#include <limits>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"
#include "platform/logging.h"
#include "platform/prompts.h"
#include "platform/regional.h"

namespace {

// The label and the lowest accepted value of one refusable box. The label serves both the refusal
// message and the settings log.
struct FieldRule
{
    const char16_t* name;
    int minimum;
};

// The return after the switch serves SnipeSeconds and any value the switch does not name, so every
// path returns a rule.
FieldRule RuleOf(OptionsField field)
{
    switch (field) {
    case OptionsField::MaxSnipeItems:
        return {u"Maximum Snipe Mode Items", 0};
    case OptionsField::ProgramSpeed:
        return {u"Program Speed", 100};
    case OptionsField::SnipeSeconds:
        break;
    }
    return {u"Snipe Mode Time (Secs)", 0};
}

// This returns a reference into the form, so the form must outlive its use. Values the switch does
// not name fall to the snipe-time box, matching RuleOf.
const QString& Text(const OptionsForm& form, OptionsField field)
{
    switch (field) {
    case OptionsField::MaxSnipeItems:
        return form.MaxSnipeItems;
    case OptionsField::ProgramSpeed:
        return form.ProgramSpeed;
    case OptionsField::SnipeSeconds:
        break;
    }
    return form.SnipeSeconds;
}

// An interval missing from OptionIntervals, such as 3 minutes, gives none. The list then chooses
// no entry, and Save keeps the stored interval.
std::optional<qint16> ListedInterval(qint16 minutes)
{
    return OptionIntervals.contains(minutes) ? std::optional(minutes) : std::nullopt;
}

} // namespace

OptionsForm LoadOptionsForm(AppContext& ctx)
{
    const SharedState& st = ctx.state;
    OptionsForm form;
    form.RemoveEnded = st.Options.RemoveEnded;
    form.ClipboardActive = st.Options.ClipboardActive;
    form.CheckUpdates = st.Config.CheckUpdates;
    form.UpdateActive = st.Config.UpdateActive;
    form.SyncTime = st.Config.SyncTime;
    form.UpdateMinutes = ListedInterval(st.Options.UpdateMinutes);
    form.AlertMinutes = ListedInterval(st.Options.AlertMinutes);
    form.SnipeSeconds = QString::number(st.Options.SnipeSeconds);
    form.MaxSnipeItems = QString::number(st.Config.MaxSnipeItems);
    form.ProgramSpeed = QString::number(st.Config.ProgramSpeed);
    // SyncAccuracy is held in milliseconds and shown in seconds: 1500 becomes "1.5", with up to 15
    // significant digits.
    form.SyncAccuracySeconds = SignSpaced(QString::number(st.Config.SyncAccuracy / 1000.0, 'g', 15));
    // A scheme outside 1 to 5 is shown as 0, which StoreOptions later stores as 1.
    form.ColourScheme = st.Config.ColourScheme >= 1 && st.Config.ColourScheme <= 5 ? st.Config.ColourScheme : 0;
    if (form.ColourScheme == 0)
        qCInfo(lcSettings) << "colour scheme" << st.Config.ColourScheme << "is not one of 1 to 5; Save stores 1";
    form.BrowserPath = st.Options.BrowserPath;
    form.SamplePath = st.AlertSound.SamplePath;
    // Any stored value other than exactly "UK", including an empty one, shows as US.
    form.Country = ReadOption(ctx, QStringLiteral("Country")) == u"UK" ? QStringLiteral("UK") : QStringLiteral("US");
    // A stored value beyond -12 to 12 has no entry; the list then chooses nothing.
    const QString storedZone = ReadOption(ctx, QStringLiteral("TZONE"));
    // Rounding is half to even, so a value read as 2.5 chooses 2 hours and one read as 3.5 chooses
    // 4.
    const double zone = RoundHalfEven(LeadingNumber(storedZone));
    if (zone >= FirstTimeZone && zone <= LastTimeZone)
        form.TimeZone = static_cast<int>(zone);
    else
        qCInfo(lcSettings) << "TZONE" << storedZone << "is beyond -12 to 12 hours; the list chooses none";
    // The box is ticked only when the stored value rounds to exactly 1; 0, 2 or unreadable text
    // leave it clear.
    form.ScreenAdjust = RoundHalfEven(LeadingNumber(ReadOption(ctx, QStringLiteral("SCREEN")))) == 1;
    return form;
}

std::optional<QString> RefusalFor(OptionsField field, const QString& typed, const QString& loaded)
{
    const FieldRule rule = RuleOf(field);
    const std::optional<qint16> value = ParseInt16(typed);
    // Text equal to the loaded text passes even below the minimum, but it must still parse. For
    // example, Program Speed loaded as "50" passes unchanged, while "50" typed over a loaded "100"
    // is refused. The upper bound 32767 comes from the 16-bit parse.
    if (value && (typed == loaded || *value >= rule.minimum))
        return std::nullopt;
    return QString::fromUtf16(rule.name) +
           QStringLiteral(" must be a whole number from %1 to 32767.").arg(rule.minimum);
}

std::optional<OptionsField> StoreOptions(AppContext& ctx, const OptionsForm& form, const OptionsForm& loaded)
{
    // Text that gives no 16-bit whole number is refused before anything changes, rather than stored as
    // garbage: the tick interval and the snipe counts are read as such everywhere.
    for (OptionsField field : {OptionsField::MaxSnipeItems, OptionsField::ProgramSpeed, OptionsField::SnipeSeconds}) {
        // The fields are checked in the listed order, so the first refused one is returned and the
        // message is shown for it alone.
        if (const auto message = RefusalFor(field, Text(form, field), Text(loaded, field))) {
            qCInfo(lcSettings) << "options not saved:" << QString::fromUtf16(RuleOf(field).name) << "refuses"
                               << Text(form, field);
            ctx.prompts->Message(*message, ProgramName, Prompts::Icon::Warning);
            return field;
        }
    }

    SharedState& st = ctx.state;
    OptionsRecord& options = st.Options;
    ConfigRecord& config = st.Config;

    options.RemoveEnded = form.RemoveEnded;
    options.ClipboardActive = form.ClipboardActive;
    config.CheckUpdates = form.CheckUpdates;
    config.UpdateActive = form.UpdateActive;
    config.SyncTime = form.SyncTime;

    // Each parse gives a value here, because the loop above refused any text that gives none.
    config.MaxSnipeItems = *ParseInt16(form.MaxSnipeItems);
    config.ProgramSpeed = *ParseInt16(form.ProgramSpeed);
    options.SnipeSeconds = *ParseInt16(form.SnipeSeconds);

    // Seconds become milliseconds, rounded half to even: "1.5" gives 1500. The clamp keeps very
    // large typed numbers within qint32 before the cast.
    const double accuracy = RoundHalfEven(LeadingNumber(form.SyncAccuracySeconds) * 1000);
    config.SyncAccuracy = static_cast<qint32>(
        std::clamp<double>(accuracy, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));

    if (form.UpdateMinutes)
        options.UpdateMinutes = *form.UpdateMinutes;
    if (form.AlertMinutes)
        options.AlertMinutes = *form.AlertMinutes;

    // 0, meaning no scheme chosen, or any value outside 1 to 5, is stored as 1.
    config.ColourScheme = static_cast<qint16>(form.ColourScheme >= 1 && form.ColourScheme <= 5 ? form.ColourScheme : 1);

    if (!form.BrowserPath.isEmpty())
        options.BrowserPath = form.BrowserPath;
    if (!form.SamplePath.isEmpty())
        st.AlertSound.SamplePath = form.SamplePath;

    // The watcher is started or ended on every Save to follow the stored flag, even when the flag
    // did not change.
    if (options.ClipboardActive)
        ctx.shell->StartClipboardViewer();
    else
        ctx.shell->EndClipboardViewer();

    // The tick counts are recomputed from the just-stored options so that new intervals take
    // effect without a restart.
    st.SnipeTicks = SnipeTicksFor(options);
    st.UpdateTicks = UpdateTicksFor(options);

    // The options record is written before the configuration record. Per the header, a failed
    // write keeps its old file and Save goes on.
    WriteOptions(ctx);
    WriteConfig(ctx);
    return std::nullopt;
}

void StoreZoneAndScreen(AppContext& ctx, const OptionsForm& form)
{
    SharedState& st = ctx.state;
    // No entry chosen (text typed over the list, or a stored value it has no entry for): the stored offset
    // stays, rather than the -13 hours an absent choice would give.
    if (form.TimeZone && *form.TimeZone >= FirstTimeZone && *form.TimeZone <= LastTimeZone) {
        // The hours are written as sign-spaced text to TZONE and also applied to the adjustment in
        // memory.
        WriteOption(ctx, QStringLiteral("TZONE"), SignSpaced(QString::number(*form.TimeZone)));
        st.TimeZoneAdjust = static_cast<qint16>(*form.TimeZone);
    } else {
        qCDebug(lcSettings) << "no time zone chosen: TZONE kept as" << ReadOption(ctx, QStringLiteral("TZONE"));
    }

    // SCREEN is always written, as "1" or "0", whatever was stored before.
    WriteOption(ctx, QStringLiteral("SCREEN"), form.ScreenAdjust ? QStringLiteral("1") : QStringLiteral("0"));

    // This uses the scheme StoreOptions just stored, so it must run after it. An invalid colour
    // leaves the list background as it is.
    const QColor colour = SchemeColour(st.Config.ColourScheme);
    if (colour.isValid())
        ctx.shell->SetListBackground(colour);
}

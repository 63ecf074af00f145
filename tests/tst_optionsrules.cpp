// SPDX-License-Identifier: GPL-3.0-or-later
// The options window's rules without the window: what a form shows on opening, which numbers Save refuses,
// what it stores in the records and the settings store, what it starts, and the country change against the
// local auction site.
#include <QTest>

#include "auctionsite.h"
#include "core/commands/optionssave.h"
#include "core/state/services.h"
#include "core/storage/groupstore.h"
#include "core/storage/optionsrules.h"
#include "core/storage/settings.h"
#include "coreharness.h"
#include "localsite.h"
#include "logcapture.h"
#include "platform/recordfile.h"
#include "platform/regional.h"

using namespace Qt::StringLiterals;

namespace {

// A context whose records are those of an earlier broadband run, with a form as the window would load it.
struct Options : CoreHarness
{
    // The form as the window would show it on opening; Save hands it to StoreOptions beside the
    // edited form as the baseline, and specialNumbers replaces it after changing a stored value so
    // both agree.
    OptionsForm loaded;

    // Settings are seeded before the form is loaded; in the other order the form would show the
    // harness defaults rather than the earlier broadband run's records.
    Options()
    {
        SeedSettings();
        loaded = LoadOptionsForm(ctx);
    }

    QByteArray File(const QString& name) const { return TestProfile::ReadFile(Data(name)); }
    // Reads the options record back from its file, so tests can check that what Save keeps in
    // memory also reached disk.
    OptionsRecord OptionsOnDisk() const { return UnpackOptions(ReadRecordFile(Data(OptionsFileName))); }
    ConfigRecord ConfigOnDisk() const { return UnpackConfig(ReadRecordFile(Data(ConfigFileName))); }
    QString Option(const QString& key) const { return settings.Read(AppTavo, SectionOptions, key); }

    // Both parts of Save, as the window runs them; false when refused.
    bool Save(const OptionsForm& form)
    {
        // StoreOptions gives back the refused field, or nothing once everything is stored; on a
        // refusal FinishOptionsSave is skipped, so no settings are written and nothing is started.
        if (StoreOptions(ctx, form, loaded))
            return false;
        // The second part writes the settings keys and, when the country changed, runs the update
        // pass; tests that need to reach it alone call it directly, as countryChange does.
        FinishOptionsSave(ctx, form);
        return true;
    }
};

} // namespace

class TestOptionsRules : public QObject
{
    Q_OBJECT

private slots:
    void loadedForm_data();
    void loadedForm();
    void storesEverything();
    void intervals_data();
    void intervals();
    void accuracyInSeconds_data();
    void accuracyInSeconds();
    void timeZone_data();
    void timeZone();
    void colourScheme_data();
    void colourScheme();
    void clipboardWatcherFollowsOption_data();
    void clipboardWatcherFollowsOption();
    void specialNumbers_data();
    void specialNumbers();
    void countryChange();
    void countryChangeShowsTheSiteCurrency();
};

// The first seven columns are what the records and settings store hold before loading; the columns
// ending in Shown or Ticked are what the form must show.
void TestOptionsRules::loadedForm_data()
{
    QTest::addColumn<bool>("flags");
    QTest::addColumn<int>("updateMinutes");
    QTest::addColumn<int>("alertMinutes");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("updateShown"); // -1: no entry
    QTest::addColumn<int>("alertShown");
    QTest::addColumn<int>("schemeShown");
    QTest::addColumn<QString>("countryShown");
    QTest::addColumn<bool>("screenTicked");
    QTest::addColumn<int>("zoneShown"); // 99: no entry

    // 240 and 1 are both in the interval list, so the form shows them as chosen entries, and a
    // stored screen value of 1 ticks the box.
    QTest::newRow("all ticked, UK, listed values")
        << true << 240 << 1 << 4 << u"UK"_s << u"1"_s << QString() << 240 << 1 << 4 << u"UK"_s << true << 0;
    // With no country stored the form shows US, and with no zone stored it shows entry 0 rather
    // than no entry.
    QTest::newRow("none ticked, nothing stored")
        << false << 5 << 15 << 1 << QString() << QString() << QString() << 5 << 15 << 1 << u"US"_s << false << 0;
    // Intervals 3 and 7 are not listed, so the lists choose nothing; scheme 9 shows 0; the country
    // match is case-sensitive, so uk falls back to US.
    QTest::newRow("unlisted values, lower-case uk is not UK")
        << false << 3 << 7 << 9 << u"uk"_s << u"0"_s << QString() << -1 << -1 << 0 << u"US"_s << false << 0;
    // Halves go to the even neighbour, so 2.5 shows as zone 2 rather than 3.
    QTest::newRow("zone 2.5 rounds to the even 2")
        << false << 5 << 15 << 1 << QString() << QString() << u"2.5"_s << 5 << 15 << 1 << u"US"_s << false << 2;
    QTest::newRow("zone -12, the first entry")
        << false << 5 << 15 << 1 << QString() << QString() << u"-12"_s << 5 << 15 << 1 << u"US"_s << false << -12;
    // The zone list ends at 12, so a stored 13 selects no entry.
    QTest::newRow("zone 13 has no entry")
        << false << 5 << 15 << 1 << QString() << QString() << u"13"_s << 5 << 15 << 1 << u"US"_s << false << 99;
}

void TestOptionsRules::loadedForm()
{
    QFETCH(bool, flags);
    QFETCH(int, updateMinutes);
    QFETCH(int, alertMinutes);
    QFETCH(int, scheme);
    QFETCH(QString, country);
    QFETCH(QString, screen);
    QFETCH(QString, zone);
    QFETCH(int, updateShown);
    QFETCH(int, alertShown);
    QFETCH(int, schemeShown);
    QFETCH(QString, countryShown);
    QFETCH(bool, screenTicked);
    QFETCH(int, zoneShown);

    // A bare harness without SeedSettings, so only the keys written below exist in the settings
    // store.
    CoreHarness h;
    SharedState& st = h.ctx.state;
    st.Options.RemoveEnded = flags;
    st.Options.ClipboardActive = flags;
    st.Config.CheckUpdates = flags;
    st.Config.UpdateActive = flags;
    st.Config.SyncTime = flags;
    st.Options.UpdateMinutes = static_cast<qint16>(updateMinutes);
    st.Options.AlertMinutes = static_cast<qint16>(alertMinutes);
    st.Config.ColourScheme = static_cast<qint16>(scheme);
    st.Options.BrowserPath = u"/usr/bin/firefox"_s;
    st.AlertSound.SamplePath = u"/tmp/bell.wav"_s;
    st.Config.MaxSnipeItems = 6;
    st.Config.ProgramSpeed = 4000;
    st.Options.SnipeSeconds = 12;
    const QList<std::pair<QString, QString>> stored = {
        {u"Country"_s, country}, {u"SCREEN"_s, screen}, {u"TZONE"_s, zone}};
    // A null value writes nothing, leaving the key absent; this is how the rows model nothing
    // stored.
    for (const auto& [key, value] : stored) {
        if (!value.isNull())
            h.settings.Write(AppTavo, SectionOptions, key, value);
    }

    const OptionsForm form = LoadOptionsForm(h.ctx);
    // All five check boxes follow the single flag column, set on both the options and config
    // records above.
    for (bool ticked : {form.RemoveEnded, form.ClipboardActive, form.CheckUpdates, form.UpdateActive, form.SyncTime})
        QCOMPARE(ticked, flags);
    // The -1 marker in the data becomes an empty optional, meaning the list has no entry chosen.
    QCOMPARE(form.UpdateMinutes, updateShown < 0 ? std::nullopt : std::optional<qint16>(updateShown));
    QCOMPARE(form.AlertMinutes, alertShown < 0 ? std::nullopt : std::optional<qint16>(alertShown));
    QCOMPARE(form.ColourScheme, schemeShown);
    QCOMPARE(form.Country, countryShown);
    QCOMPARE(form.ScreenAdjust, screenTicked);
    QCOMPARE(form.BrowserPath, u"/usr/bin/firefox"_s);
    QCOMPARE(form.SamplePath, u"/tmp/bell.wav"_s);
    // The three special numbers are shown as text, since the user types them into boxes.
    QCOMPARE(form.MaxSnipeItems, u"6"_s);
    QCOMPARE(form.ProgramSpeed, u"4000"_s);
    QCOMPARE(form.SnipeSeconds, u"12"_s);
    // Nothing stored: time zone 0.
    QCOMPARE(form.TimeZone, zoneShown == 99 ? std::nullopt : std::optional<int>(zoneShown));
    // The data rows depend on this list: nine entries ending in 240, which makes 240 listed and 3
    // or 7 not.
    QCOMPARE(OptionIntervals.size(), 9);
    QCOMPARE(OptionIntervals.last(), qint16(240));
}

void TestOptionsRules::storesEverything()
{
    Options h;
    // The viewer is stopped first, so the later ViewerStarted check proves the save itself started
    // it.
    h.shell.EndClipboardViewer();
    // The sound file's bytes before the save, to show below that the save does not rewrite it.
    const QByteArray soundFile = h.File(SoundFileName);
    OptionsForm form = h.loaded;
    form.RemoveEnded = true;
    form.CheckUpdates = false;
    form.UpdateActive = false;
    form.SyncTime = true;
    form.UpdateMinutes = 30;
    form.AlertMinutes = 1;
    form.ColourScheme = 3;
    // 12.5 tests the rounding of a typed fraction; it is stored as 12.
    form.SnipeSeconds = u"12.5"_s;
    form.MaxSnipeItems = u"3"_s;
    form.ProgramSpeed = u"2500"_s;
    form.ScreenAdjust = true;
    form.BrowserPath = u"/usr/bin/konqueror"_s;
    form.SamplePath = u"/tmp/chime.wav"_s;
    QVERIFY(h.Save(form));

    const SharedState& st = h.ctx.state;
    // Each value is checked twice: in the shared state and in the record read back from disk.
    for (const OptionsRecord& o : {st.Options, h.OptionsOnDisk()}) {
        QCOMPARE(o.RemoveEnded, true);
        // The form never set this; it comes from the seeded records through the loaded form.
        QCOMPARE(o.ClipboardActive, true);
        QCOMPARE(o.UpdateMinutes, qint16(30));
        QCOMPARE(o.AlertMinutes, qint16(1));
        QCOMPARE(o.SnipeSeconds, qint16(12)); // 12.5: halves go to the even neighbour
        QCOMPARE(o.BrowserPath, u"/usr/bin/konqueror"_s);
    }
    for (const ConfigRecord& c : {st.Config, h.ConfigOnDisk()}) {
        QCOMPARE(c.CheckUpdates, false);
        QCOMPARE(c.UpdateActive, false);
        QCOMPARE(c.SyncTime, true);
        QCOMPARE(c.MaxSnipeItems, qint16(3));
        QCOMPARE(c.ProgramSpeed, qint16(2500));
        QCOMPARE(c.ColourScheme, qint16(3));
        // The form's accuracy text is left as loaded, so the stored 3000 ms goes back unchanged.
        QCOMPARE(c.SyncAccuracy, 3000);
    }
    // The new sound is kept in memory; its file waits for the next group save.
    QCOMPARE(st.AlertSound.SamplePath, u"/tmp/chime.wav"_s);
    QCOMPARE(h.File(SoundFileName), soundFile);
    QCOMPARE(st.SnipeTicks, 2);
    // Update ticks are the minutes times 12: 30 minutes gives 360.
    QCOMPARE(st.UpdateTicks, 360);
    // A ticked screen box is stored as 1; a zone of 0 is stored with a leading blank, as " 0".
    QCOMPARE(h.Option(u"SCREEN"_s), u"1"_s);
    QCOMPARE(h.Option(u"TZONE"_s), u" 0"_s);
    QVERIFY(h.shell.ViewerStarted());
    // The list colour follows the new scheme at once, without waiting for a reload.
    QCOMPARE(h.shell.ListBackground(), SchemeColour(3));
    // The program speed waits for the next group load; the country stays, so nothing is fetched.
    QCOMPARE(h.shell.TickInterval(), 5000);
    // The country was not changed, so the save writes no COUNTRY key.
    QVERIFY(!h.settings.Contains(AppTavo, SectionOptions, u"COUNTRY"_s));
}

void TestOptionsRules::intervals_data()
{
    QTest::addColumn<int>("stored");
    // With -1 the form's list chooses nothing, which must keep the stored interval rather than
    // clear it.
    QTest::addColumn<int>("chosen"); // -1: the list chooses no entry
    QTest::addColumn<int>("saved");
    QTest::newRow("an entry chosen") << 5 << 30 << 30;
    QTest::newRow("unlisted and nothing chosen: kept") << 3 << -1 << 3;
    QTest::newRow("listed and nothing chosen: kept") << 15 << -1 << 15;
}

void TestOptionsRules::intervals()
{
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(int, saved);
    Options h;
    // Both intervals start from the same stored value and receive the same choice, so one saved
    // column checks both.
    h.ctx.state.Options.UpdateMinutes = static_cast<qint16>(stored);
    h.ctx.state.Options.AlertMinutes = static_cast<qint16>(stored);
    OptionsForm form = LoadOptionsForm(h.ctx);
    form.UpdateMinutes = chosen < 0 ? std::nullopt : std::optional<qint16>(chosen);
    form.AlertMinutes = form.UpdateMinutes;
    QVERIFY(h.Save(form));
    QCOMPARE(h.ctx.state.Options.UpdateMinutes, qint16(saved));
    QCOMPARE(h.ctx.state.Options.AlertMinutes, qint16(saved));
    // Update ticks are derived from the saved minutes: a kept 3 gives 36, a chosen 30 gives 360.
    QCOMPARE(h.ctx.state.UpdateTicks, saved * 12);
    QCOMPARE(h.OptionsOnDisk().UpdateMinutes, qint16(saved));
}

void TestOptionsRules::accuracyInSeconds_data()
{
    // Accuracy is stored in milliseconds but shown in seconds; a null typed value leaves the shown
    // text as the form loaded it.
    QTest::addColumn<int>("storedMs");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("savedMs");
    // Non-negative values are shown with a leading blank where a minus sign would go, so 3000
    // shows as " 3".
    QTest::newRow("blank and 3") << 3000 << u" 3"_s << QString() << 3000;
    QTest::newRow("a fraction") << 2500 << u" 2.5"_s << QString() << 2500;
    QTest::newRow("negative: no blank") << -1500 << u"-1.5"_s << QString() << -1500;
    QTest::newRow("typed 2.5") << 3000 << u" 3"_s << u"2.5"_s << 2500;
    // Only the leading number counts, so "4 secs" saves 4000 ms; unlike the special numbers this
    // box is never refused.
    QTest::newRow("leading number only") << 3000 << u" 3"_s << u"4 secs"_s << 4000;
    QTest::newRow("no number saves 0") << 3000 << u" 3"_s << u"fast"_s << 0;
    // 9e9 seconds is far beyond a 32-bit millisecond count, so it is held at 2147483647 rather
    // than wrapping.
    QTest::newRow("beyond 32 bits is held at the limit") << 3000 << u" 3"_s << u"9e9"_s << 2147483647;
}

void TestOptionsRules::accuracyInSeconds()
{
    QFETCH(int, storedMs);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(int, savedMs);
    Options h;
    h.ctx.state.Config.SyncAccuracy = storedMs;
    OptionsForm form = LoadOptionsForm(h.ctx);
    // The loaded text is checked first, so rows without typed text test the round trip from
    // milliseconds to seconds and back.
    QCOMPARE(form.SyncAccuracySeconds, shown);
    if (!typed.isNull())
        form.SyncAccuracySeconds = typed;
    QVERIFY(h.Save(form));
    QCOMPARE(h.ctx.state.Config.SyncAccuracy, savedMs);
    QCOMPARE(h.ConfigOnDisk().SyncAccuracy, savedMs);
}

void TestOptionsRules::timeZone_data()
{
    // A null stored value writes no key; a null saved value expects the key to stay absent after
    // the save.
    QTest::addColumn<QString>("stored"); // null: nothing stored
    QTest::addColumn<int>("chosen");     // 99: no entry chosen
    QTest::addColumn<QString>("saved");  // null: nothing stored
    QTest::addColumn<int>("adjust");

    QTest::newRow("blank and 2") << u" 2"_s << 2 << u" 2"_s << 2;
    QTest::newRow("-12, the first entry") << u"-12"_s << -12 << u"-12"_s << -12;
    // The stored " 3" is replaced by the chosen last entry and written back as " 12".
    QTest::newRow("12, the last entry") << u" 3"_s << 12 << u" 12"_s << 12;
    // Nothing valid chosen (text typed over the list, or a stored value without entry): the stored value stays,
    // never the -13 hours an absent entry would give.
    QTest::newRow("nothing chosen keeps -3") << u"-3"_s << 99 << u"-3"_s << -3;
    QTest::newRow("nothing chosen keeps 20") << u"20"_s << 99 << u"20"_s << 20;
    // No key before and no choice: the save still writes no key, and the adjustment stays 0.
    QTest::newRow("nothing chosen, nothing stored") << QString() << 99 << QString() << 0;
}

void TestOptionsRules::timeZone()
{
    QFETCH(QString, stored);
    QFETCH(int, chosen);
    QFETCH(QString, saved);
    QFETCH(int, adjust);
    Options h;
    if (!stored.isNull())
        h.settings.Write(AppTavo, SectionOptions, u"TZONE"_s, stored);
    // As the group load leaves it.
    h.ctx.state.TimeZoneAdjust = ToInt16(LeadingNumber(stored)).value_or(0);
    OptionsForm form = LoadOptionsForm(h.ctx);
    form.TimeZone = chosen == 99 ? std::nullopt : std::optional<int>(chosen);
    QVERIFY(h.Save(form));
    // Contains separates an absent key from one holding an empty string, which Option alone would
    // not show.
    QCOMPARE(h.settings.Contains(AppTavo, SectionOptions, u"TZONE"_s), !saved.isNull());
    QCOMPARE(h.Option(u"TZONE"_s), saved);
    // The adjustment used by the running program follows the chosen entry, or the kept stored
    // value when none is chosen.
    QCOMPARE(h.ctx.state.TimeZoneAdjust, qint16(adjust));
}

void TestOptionsRules::colourScheme_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("saved");
    // Unlike the intervals, no choice does not keep the stored scheme: stored 4 with choice 0
    // saves 1.
    QTest::newRow("none chosen: 1") << 0 << 1;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("5") << 5 << 5;
}

void TestOptionsRules::colourScheme()
{
    QFETCH(int, chosen);
    QFETCH(int, saved);
    Options h;
    // The stored scheme is 4 while the loaded form was made before this change, so only the chosen
    // value can give the saved one.
    h.ctx.state.Config.ColourScheme = 4;
    OptionsForm form = h.loaded;
    form.ColourScheme = chosen;
    QVERIFY(h.Save(form));
    QCOMPARE(h.ctx.state.Config.ColourScheme, qint16(saved));
    QCOMPARE(h.ConfigOnDisk().ColourScheme, qint16(saved));
    // The list background follows the saved scheme in every row, including the fallback to 1.
    QCOMPARE(h.shell.ListBackground(), SchemeColour(saved));
}

void TestOptionsRules::clipboardWatcherFollowsOption_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

void TestOptionsRules::clipboardWatcherFollowsOption()
{
    QFETCH(bool, active);
    Options h;
    OptionsForm form = h.loaded;
    form.ClipboardActive = active;
    QVERIFY(h.Save(form));
    QCOMPARE(h.shell.ViewerStarted(), active);
    // The counts show that one save makes exactly one start or one end of the clipboard viewer,
    // never both.
    QCOMPARE(h.shell.viewerStarts, active ? 1 : 0);
    QCOMPARE(h.shell.viewerEnds, active ? 0 : 1);
    QCOMPARE(h.ctx.state.Options.ClipboardActive, active);
    QCOMPARE(h.OptionsOnDisk().ClipboardActive, active);
}

void TestOptionsRules::specialNumbers_data()
{
    // The field is passed as an int taken from OptionsField, so one data table can drive all three
    // boxes.
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("typed");
    // -1 marks a refused value, and then the message column holds the warning text expected.
    QTest::addColumn<int>("saved"); // -1: refused
    QTest::addColumn<QString>("message");

    const int snipe = int(OptionsField::SnipeSeconds);
    const int maxSnipe = int(OptionsField::MaxSnipeItems);
    const int speed = int(OptionsField::ProgramSpeed);
    const QString snipeText = u"Snipe Mode Time (Secs) must be a whole number from 0 to 32767."_s;
    const QString maxSnipeText = u"Maximum Snipe Mode Items must be a whole number from 0 to 32767."_s;
    const QString speedText = u"Program Speed must be a whole number from 100 to 32767."_s;
    // 7.5 rounds to the even neighbour 8, just as 12.5 rounds to 12 elsewhere.
    QTest::newRow("snipe 7.5 rounds to 8") << snipe << 5 << u"7.5"_s << 8 << QString();
    // Blanks around the number are accepted; only the text between them must be a whole number.
    QTest::newRow("max snipe with blanks") << maxSnipe << 8 << u" 4 "_s << 4 << QString();
    QTest::newRow("speed 32767") << speed << 5000 << u"32767"_s << 32767 << QString();
    QTest::newRow("speed 100") << speed << 5000 << u"100"_s << 100 << QString();
    QTest::newRow("snipe without a number") << snipe << 5 << u"ten"_s << -1 << snipeText;
    QTest::newRow("snipe empty") << snipe << 5 << QString() << -1 << snipeText;
    QTest::newRow("snipe negative") << snipe << 5 << u"-1"_s << -1 << snipeText;
    // Here a number followed by text is refused, while the accuracy box would take its leading
    // number.
    QTest::newRow("snipe number then text") << snipe << 5 << u"5s"_s << -1 << snipeText;
    QTest::newRow("max snipe beyond 16 bits") << maxSnipe << 8 << u"32768"_s << -1 << maxSnipeText;
    // 32767.5 rounds to 32768, one past the 16-bit limit, so it is refused although its whole part
    // would fit.
    QTest::newRow("max snipe 32767.5 rounds out") << maxSnipe << 8 << u"32767.5"_s << -1 << maxSnipeText;
    QTest::newRow("speed 99") << speed << 5000 << u"99"_s << -1 << speedText;
    QTest::newRow("speed 0") << speed << 5000 << u"0"_s << -1 << speedText;
    // A value an older file held goes back untouched while the box is not edited.
    QTest::newRow("unchanged stored speed 50 kept") << speed << 50 << u"50"_s << 50 << QString();
}

void TestOptionsRules::specialNumbers()
{
    QFETCH(int, field);
    QFETCH(int, stored);
    QFETCH(QString, typed);
    QFETCH(int, saved);
    QFETCH(QString, message);
    Options h;
    SharedState& st = h.ctx.state;
    // Points at the record field the row tests, so the stored value can be set now and checked
    // after the save.
    qint16* value = field == int(OptionsField::SnipeSeconds)    ? &st.Options.SnipeSeconds
                    : field == int(OptionsField::MaxSnipeItems) ? &st.Config.MaxSnipeItems
                                                                : &st.Config.ProgramSpeed;
    *value = static_cast<qint16>(stored);
    // File bytes before the attempt, to show that a refused save leaves both record files
    // untouched.
    const QByteArray optionsFile = h.File(OptionsFileName);
    const QByteArray configFile = h.File(ConfigFileName);
    // The form is reloaded after the stored value changed, and the harness baseline is replaced,
    // so the unchanged stored 50 compares equal to the loaded text.
    const OptionsForm loaded = LoadOptionsForm(h.ctx);
    h.loaded = loaded;
    OptionsForm form = loaded;
    // A second change as a marker: after a refusal it must not have reached the records.
    form.RemoveEnded = true;
    QString& box = field == int(OptionsField::SnipeSeconds)    ? form.SnipeSeconds
                   : field == int(OptionsField::MaxSnipeItems) ? form.MaxSnipeItems
                                                               : form.ProgramSpeed;
    box = typed;

    // RefusalFor is given the stored value as text, so a box still equal to it is not checked
    // against the range.
    QCOMPARE(RefusalFor(OptionsField(field), typed, QString::number(stored)),
             message.isNull() ? std::nullopt : std::optional(message));
    if (saved >= 0) {
        // StoreOptions alone is enough here; the message prompts are checked to be empty because
        // an accepted value asks nothing.
        QCOMPARE(StoreOptions(h.ctx, form, loaded), std::nullopt);
        QCOMPARE(*value, qint16(saved));
        QVERIFY(h.prompts.Asked().isEmpty());
        return;
    }
    {
        // The capture is scoped to the refused call, so exactly one note from the settings
        // category must appear.
        LogCapture log;
        QCOMPARE(StoreOptions(h.ctx, form, loaded), std::optional(OptionsField(field)));
        // The terminal records the refusal.
        const QStringList notes = log.Of("talvon.settings", QtInfoMsg);
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().startsWith(u"options not saved: "_s), qPrintable(notes.first()));
    }
    // The prompt is recorded as title, a bar, then the message, and it must be shown as a warning.
    QCOMPARE(h.prompts.Asked(), QStringList{u"Talvon|"_s + message});
    QCOMPARE(h.prompts.AskedIcons().last(), Prompts::Icon::Warning);
    // Refused before anything changed.
    QCOMPARE(*value, qint16(stored));
    QVERIFY(!st.Options.RemoveEnded);
    QCOMPARE(h.File(OptionsFileName), optionsFile);
    QCOMPARE(h.File(ConfigFileName), configFile);
    // No time zone key shows that the second part of Save never ran.
    QVERIFY(!h.settings.Contains(AppTavo, SectionOptions, u"TZONE"_s));
    // Put right, the same form saves.
    box = u"200"_s;
    // 200 lies inside the range of all three boxes, so the same form with only that box changed
    // now saves.
    QVERIFY(h.Save(form));
    QCOMPARE(*value, qint16(200));
    QVERIFY(st.Options.RemoveEnded);
}

void TestOptionsRules::countryChange()
{
    auctionsite::AuctionSite site;
    // Port 0 lets the system choose any free port for the local site.
    QVERIFY(site.listen(0));
    Options h;
    PointHostsAt(h.settings, site);
    h.ctx.state.Config.SyncTime = false;
    // Two running auctions are added both to the site and to the watch list, numbers 51 and 52.
    for (qint64 n = 110000000051; n <= 110000000052; ++n) {
        site.addAuction(RunningAuction(n, u"Lot"_s, site.now()));
        h.list.AppendRow({QString::number(n), u"Lot"_s, u"$1.00"_s, u"1"_s, u"x"_s, u"12/20/2030 10:00:00 AM"_s});
    }
    // Counts item page fetches for both auctions under a site path prefix: empty for the US site,
    // /uk for the UK one.
    const auto itemRequests = [&site](const QString& prefix) {
        int count = 0;
        for (qint64 n = 110000000051; n <= 110000000052; ++n)
            count += site.requestCount(prefix + u"/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(n));
        return count;
    };

    // The same country: nothing is fetched.
    QVERIFY(h.Save(h.loaded));
    QCOMPARE(site.requestCount(u"/location5.php3/America/Los_Angeles"_s), 0);
    QCOMPARE(itemRequests(QString()), 0);
    QVERIFY(!h.settings.Contains(AppTavo, SectionOptions, u"COUNTRY"_s));

    OptionsForm form = h.loaded;
    form.Country = u"UK"_s;
    QVERIFY(h.Save(form));
    QCOMPARE(h.Option(u"COUNTRY"_s), u"UK"_s);
    QCOMPARE(h.ctx.state.Country, u"UK"_s);
    // The country change fetches the London page once and never the Los Angeles one.
    QCOMPARE(site.requestCount(u"/location2.php3/Europe/London"_s), 1);
    QCOMPARE(site.requestCount(u"/location5.php3/America/Los_Angeles"_s), 0);
    // Each of the two listed items is fetched once from the UK site: 2 in all.
    QCOMPARE(itemRequests(u"/uk"_s), 2);
    // The pass clears both flags before Save returns.
    QVERIFY(!h.ctx.state.Busy);
    QVERIFY(!h.ctx.state.UpdatingAll);
    // Time zone and screen are stored after the update pass.
    QCOMPARE(h.Option(u"TZONE"_s), u" 0"_s);

    // A program that starts closing during the update pass stores nothing after it.
    h.settings.Write(AppTavo, SectionOptions, u"SCREEN"_s, u"0"_s);
    form.Country = u"US"_s;
    form.ScreenAdjust = true;
    h.ctx.state.Closing = true;
    // Called directly, since the form's records were already stored by the save above.
    FinishOptionsSave(h.ctx, form);
    // The country is still written before the pass, but the screen value after it is not.
    QCOMPARE(h.Option(u"COUNTRY"_s), u"US"_s);
    QCOMPARE(h.Option(u"SCREEN"_s), u"0"_s);
}

void TestOptionsRules::countryChangeShowsTheSiteCurrency()
{
    // Every site address is closed: the pass fetches nothing, yet the amounts shown follow the new site at once.
    Options h;
    h.ctx.state.Config.SyncTime = false;
    // Amount formatting starts from the US site, so the row below is shown in dollars.
    UseSiteCurrency(h.ctx);
    h.list.AppendRow({u"110000000051"_s, u"Lot"_s, FormatCurrency(MoneyFromDouble(1012.5)), u"1"_s, u"x"_s,
                      u"12/20/2030 10:00:00 AM"_s});
    // 1012.5 is shown with a thousands separator and two decimals, in dollars.
    QCOMPARE(h.list.Text(0, WatchListModel::HighBid), u"$1,012.50"_s);
    OptionsForm form = h.loaded;
    form.Country = u"UK"_s;
    QVERIFY(h.Save(form));
    // The same amount is shown again in pounds once the country is UK, with no fetch needed.
    QCOMPARE(h.list.Text(0, WatchListModel::HighBid), u"£1,012.50"_s);
    h.ctx.state.Country = u"US"_s; // dollars again for the tests after this one
    UseSiteCurrency(h.ctx);
}

QTEST_GUILESS_MAIN(TestOptionsRules)
#include "tst_optionsrules.moc"

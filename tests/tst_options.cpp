// SPDX-License-Identifier: GPL-3.0-or-later
// The options window: what its controls show, how Save, Cancel and the buttons are wired, the views, the
// dialogs behind its buttons, a refused number, and the window out of sight during a country change. The
// rules behind Save are tested without the window in tst_optionsrules.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/state/watchlistmodel.h"
#include "ui/clipboardwatcher.h"
#include "ui/aboutwindow.h"
#include "ui/optionswindow.h"
#include "platform/recordfile.h"
#include "platform/regional.h"
#include "platform/twips.h"
#include "siteharness.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"

using namespace Qt::StringLiterals;

namespace {

// A loaded main window with its tick stopped, so that nothing but the test changes the state.
void LoadWindow(Harness& h)
{
    // Settings are seeded before Load runs.
    h.SeedSettings();
    QVERIFY(h.window->Load());
    h.window->Timer1()->stop();
}

// Parented to the main window, so a window that a test leaves open goes when the harness's window
// is deleted, and dialogs it opens are found under the main window. The window is shown without a
// modal loop, so the test goes on at once and drives it.
OptionsWindow* Open(Harness& h)
{
    auto* options = new OptionsWindow(h.ctx(), h.window.get());
    options->show();
    return options;
}

// A missing control stops the whole run with its name, rather than failing later on a null
// pointer. findChild also returns null for a widget of that name but another type, so a control
// that changes class stops the run in the same way.
template <typename T> T* Child(QWidget* window, const QString& name)
{
    T* child = window->findChild<T*>(name);
    if (!child)
        qFatal("no control %s", qPrintable(name));
    return child;
}

// Typed shortcuts for Child, one for each kind of control the tests touch.
QPushButton* Button(QWidget* window, const QString& name)
{
    return Child<QPushButton>(window, name);
}

QLineEdit* Text(QWidget* window, const QString& name)
{
    return Child<QLineEdit>(window, name);
}

QComboBox* List(QWidget* window, const QString& name)
{
    return Child<QComboBox>(window, name);
}

QCheckBox* Check(QWidget* window, const QString& name)
{
    return Child<QCheckBox>(window, name);
}

QRadioButton* Radio(QWidget* window, const QString& name)
{
    return Child<QRadioButton>(window, name);
}

// Saves and waits until the window has gone.
void SaveAndClose(OptionsWindow* options)
{
    // The guard turns null once the window is deleted, which a save that succeeds does. A refused
    // save keeps the window, so the wait fails after two seconds instead of hanging.
    QPointer<OptionsWindow> guard(options);
    Button(options, u"cmdOK"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 2000);
}

// Types into a list's edit box as the user would, replacing what it shows.
void TypeInto(QComboBox* box, const QString& text)
{
    // The selection comes first, so the typed keys replace the shown text instead of being added
    // to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

// Whether a frame lies wholly below the window's lower edge.
bool CutOff(QWidget* window, const QString& frame)
{
    // Geometry is measured from the window's top, so a frame starting at or below its height is
    // out of sight. A frame that is partly visible is neither cut off nor wholly inside.
    return Child<QGroupBox>(window, frame)->geometry().top() >= window->height();
}

bool WhollyInside(QWidget* window, const QString& frame)
{
    return window->rect().contains(Child<QGroupBox>(window, frame)->geometry());
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void loadShowsStoredValues_data();
    void loadShowsStoredValues();
    void windowPlacedAndPainted();
    void saveStoresEverything();
    void unlistedIntervalKept();
    void timeZone_data();
    void timeZone();
    void browse_data();
    void browse();
    void soundAndDefaultButtons();
    void viewsMoreAndLess();
    void refusedNumberKeepsTheWindow();
    void cancelAndEscapeSaveNothing();
    void aboutOpensWithoutClosing();
    void countryChangeSynchronisesAndUpdates();
};

// flags ticks or clears the five check boxes together; updateText and alertText are what the two
// lists must show; scheme 9 has no option button, so no button is ticked.
void TestOptions::loadShowsStoredValues_data()
{
    QTest::addColumn<bool>("flags");
    QTest::addColumn<int>("updateMinutes");
    QTest::addColumn<int>("alertMinutes");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("updateText");
    QTest::addColumn<QString>("alertText");
    QTest::addColumn<bool>("uk");
    QTest::addColumn<bool>("screenTicked");

    // 240 is the ninth and last entry of the update list.
    QTest::newRow("all ticked, UK, listed values")
        << true << 240 << 1 << 4 << u"UK"_s << u"1"_s << u"240"_s << u"1"_s << true << true;
    // A null country or screen writes no key at all, so this row shows the window with neither
    // stored.
    QTest::newRow("none ticked, nothing stored")
        << false << 5 << 15 << 1 << QString() << QString() << u"5"_s << u"15"_s << false << false;
    // 3 and 7 are in neither list, so both boxes keep the text Combo1. The country is compared
    // with case, and a stored "0" leaves the screen box clear.
    QTest::newRow("unlisted values, lower-case uk is not UK")
        << false << 3 << 7 << 9 << u"uk"_s << u"0"_s << u"Combo1"_s << u"Combo1"_s << false << false;
}

void TestOptions::loadShowsStoredValues()
{
    QFETCH(bool, flags);
    QFETCH(int, updateMinutes);
    QFETCH(int, alertMinutes);
    QFETCH(int, scheme);
    QFETCH(QString, country);
    QFETCH(QString, screen);
    QFETCH(QString, updateText);
    QFETCH(QString, alertText);
    QFETCH(bool, uk);
    QFETCH(bool, screenTicked);

    Harness h;
    LoadWindow(h);
    SharedState& st = h.ctx().state;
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
    // Written only when the row gives one, so the "nothing stored" row leaves the key absent.
    if (!country.isNull())
        h.settings.Write(AppTavo, u"OPTIONS"_s, u"Country"_s, country);
    if (!screen.isNull())
        h.settings.Write(AppTavo, u"OPTIONS"_s, u"SCREEN"_s, screen);

    OptionsWindow* options = Open(h);
    // QVERIFY2 names the box that differs, since all five are checked against one flag.
    for (const QString& name : {u"chkRemove"_s, u"ChkClip"_s, u"ChkUpdates"_s, u"chkUpdateActive"_s, u"chkEbay"_s})
        QVERIFY2(Check(options, name)->isChecked() == flags, qPrintable(name));
    QCOMPARE(List(options, u"cboUpdateTime"_s)->currentText(), updateText);
    QCOMPARE(List(options, u"cboAlertTime"_s)->currentText(), alertText);
    QCOMPARE(List(options, u"cboUpdateTime"_s)->count(), 9);
    QCOMPARE(List(options, u"cboUpdateTime"_s)->itemText(8), u"240"_s);
    // Only the button whose number equals the scheme is ticked; for scheme 9 none is.
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(Radio(options, u"Option%1"_s.arg(i))->isChecked(), i == scheme);
    QCOMPARE(Radio(options, u"OptCty(1)"_s)->isChecked(), uk);
    QCOMPARE(Radio(options, u"OptCty(0)"_s)->isChecked(), !uk);
    QCOMPARE(Check(options, u"chkScrn"_s)->isChecked(), screenTicked);
    QCOMPARE(Text(options, u"txtBPath"_s)->text(), u"/usr/bin/firefox"_s);
    QCOMPARE(Text(options, u"txtSample"_s)->text(), u"/tmp/bell.wav"_s);
    QCOMPARE(Text(options, u"txtMaxSnipe"_s)->text(), u"6"_s);
    QCOMPARE(Text(options, u"txtProgSpeed"_s)->text(), u"4000"_s);
    QCOMPARE(Text(options, u"txtSnipeTime"_s)->text(), u"12"_s);
    // Nothing stored: time zone " 0".
    QCOMPARE(List(options, u"cboTZone"_s)->currentText(), u" 0"_s);
    // The list runs from -12 to 12, so " 0" is the thirteenth entry, index 12.
    QCOMPARE(List(options, u"cboTZone"_s)->currentIndex(), 12);
    options->deleteLater();
}

void TestOptions::windowPlacedAndPainted()
{
    Harness h;
    LoadWindow(h);
    h.window->move(200, 100);
    OptionsWindow* options = Open(h);
    QCOMPARE(options->windowTitle(), u"Talvon Auction Monitor (OPTIONS)"_s);
    QVERIFY(!options->isModal());
    QVERIFY(!(options->windowFlags() & Qt::WindowCloseButtonHint));
    // The offsets from the main window's corner are given in twips and turned into pixels by
    // Pixels.
    QCOMPARE(options->pos(), QPoint(200 + Pixels(850), 100 + Pixels(250)));
    QCOMPARE(options->DesignHeight(), OptionsWindow::SmallHeight);
    QCOMPARE(options->size(), QSize(Pixels(8520), OptionsWindow::ClientHeight(OptionsWindow::SmallHeight)));
    // The small view shows the first three frames and the buttons; the rest lies below its edge.
    for (const QString& frame : {u"Frame1"_s, u"Frame6"_s, u"Frame3"_s})
        QVERIFY2(WhollyInside(options, frame), qPrintable(frame));
    for (const QString& frame : {u"Frame4"_s, u"labelCountry"_s, u"Frame2"_s})
        QVERIFY2(CutOff(options, frame), qPrintable(frame));
    QVERIFY(options->rect().contains(Button(options, u"cmdExit"_s)->geometry()));
    // Frame5 stays hidden until a special browser is chosen; see browse.
    QVERIFY(!Child<QGroupBox>(options, u"Frame5"_s)->isVisible());

    Button(options, u"cmdMore"_s)->click();
    for (int i = 1; i <= 5; ++i) {
        QWidget* swatch = Child<QWidget>(options, u"Swatch%1"_s.arg(i));
        // The centre pixel is read, so any edge drawn around the swatch does not enter the
        // comparison.
        const QImage image = swatch->grab().toImage();
        QCOMPARE(image.pixelColor(image.rect().center()), SchemeColour(i));
        // Each option button sits under its swatch.
        QWidget* button = Radio(options, u"Option%1"_s.arg(i));
        QVERIFY(button->geometry().top() >= swatch->geometry().bottom());
        // Centred within two pixels horizontally.
        QVERIFY(qAbs(button->geometry().center().x() - swatch->geometry().center().x()) <= 2);
    }
    options->deleteLater();
}

void TestOptions::saveStoresEverything()
{
    Harness h;
    LoadWindow(h);
    // The viewer is stopped first, so a started viewer at the end can only come from the save,
    // which keeps ClipboardActive on.
    h.window->EndClipboardViewer();
    // Read now, to show later that Save leaves the sound file's bytes alone.
    const QByteArray soundFile = TestProfile::ReadFile(h.Data(SoundFileName));
    OptionsWindow* options = Open(h);

    Check(options, u"chkRemove"_s)->setChecked(true);
    Check(options, u"ChkUpdates"_s)->setChecked(false);
    Check(options, u"chkUpdateActive"_s)->setChecked(false);
    Check(options, u"chkEbay"_s)->setChecked(true);
    List(options, u"cboUpdateTime"_s)->setCurrentIndex(5); // 30
    List(options, u"cboAlertTime"_s)->setCurrentIndex(0);  // 1
    Radio(options, u"Option3"_s)->setChecked(true);
    Text(options, u"txtSnipeTime"_s)->setText(u"12.5"_s);
    Text(options, u"txtMaxSnipe"_s)->setText(u"3"_s);
    Text(options, u"txtProgSpeed"_s)->setText(u"2500"_s);
    Check(options, u"chkScrn"_s)->setChecked(true);
    // Each SetNextFile answers the next file dialog: first the browser, then the sound.
    h.prompts.SetNextFile(u"/usr/bin/konqueror"_s);
    Button(options, u"cmdSelect"_s)->click();
    h.prompts.SetNextFile(u"/tmp/chime.wav"_s);
    Button(options, u"cmdEditSample"_s)->click();
    SaveAndClose(options);

    const SharedState& st = h.ctx().state;
    // Both the state in memory and the record read back from disk are checked, so a field that
    // reaches only one of them fails.
    for (const OptionsRecord& o : {st.Options, UnpackOptions(ReadRecordFile(h.Data(OptionsFileName)))}) {
        QCOMPARE(o.RemoveEnded, true);
        QCOMPARE(o.ClipboardActive, true);
        QCOMPARE(o.UpdateMinutes, qint16(30));
        QCOMPARE(o.AlertMinutes, qint16(1));
        QCOMPARE(o.SnipeSeconds, qint16(12)); // 12.5: halves go to the even neighbour
        QCOMPARE(o.BrowserPath, u"/usr/bin/konqueror"_s);
    }
    for (const ConfigRecord& c : {st.Config, UnpackConfig(ReadRecordFile(h.Data(ConfigFileName)))}) {
        QCOMPARE(c.CheckUpdates, false);
        QCOMPARE(c.UpdateActive, false);
        QCOMPARE(c.SyncTime, true);
        QCOMPARE(c.MaxSnipeItems, qint16(3));
        QCOMPARE(c.ProgramSpeed, qint16(2500));
        QCOMPARE(c.ColourScheme, qint16(3));
        QCOMPARE(c.SyncAccuracy, 3000);
    }
    // The new sound is kept in memory; its file waits for the next group save.
    QCOMPARE(st.AlertSound.SamplePath, u"/tmp/chime.wav"_s);
    QCOMPARE(TestProfile::ReadFile(h.Data(SoundFileName)), soundFile);
    // The tick figures fit the 5000 ms tick still running: 30 minutes is 1800 s, or 360 ticks; 12
    // seconds is 2.4 ticks, kept as 2.
    QCOMPARE(st.SnipeTicks, 2);
    QCOMPARE(st.UpdateTicks, 360);
    // chkScrn ticked is stored as "1". TZONE is written as " 0" although the zone list was never
    // touched.
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"SCREEN"_s), u"1"_s);
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"TZONE"_s), u" 0"_s);
    QVERIFY(h.window->Watcher()->ViewerStarted());
    QCOMPARE(h.window->ListBackground(), SchemeColour(3));
    // The program speed waits for the next group load.
    QCOMPARE(h.window->Timer1()->interval(), 5000);
}

void TestOptions::unlistedIntervalKept()
{
    Harness h;
    LoadWindow(h);
    h.ctx().state.Options.UpdateMinutes = 3;
    h.ctx().state.Options.AlertMinutes = 15;
    OptionsWindow* options = Open(h);
    // 3 is not an entry of the update list, so no entry is chosen and the box shows Combo1.
    QCOMPARE(List(options, u"cboUpdateTime"_s)->currentIndex(), -1);
    QCOMPARE(List(options, u"cboUpdateTime"_s)->currentText(), u"Combo1"_s);
    // Text typed over a chosen entry chooses nothing either.
    QComboBox* alert = List(options, u"cboAlertTime"_s);
    TypeInto(alert, u"7"_s);
    QCOMPARE(alert->currentIndex(), -1);
    QCOMPARE(alert->currentText(), u"7"_s);
    // A list that chooses no entry keeps the stored value: 3 and 15 survive, although 7 was typed
    // over the alert list.
    SaveAndClose(options);
    QCOMPARE(h.ctx().state.Options.UpdateMinutes, qint16(3));
    QCOMPARE(h.ctx().state.Options.AlertMinutes, qint16(15));
    // 3 minutes is 180 s, which at 5 s a tick is 36 ticks.
    QCOMPARE(h.ctx().state.UpdateTicks, 36);
    QCOMPARE(UnpackOptions(ReadRecordFile(h.Data(OptionsFileName))).UpdateMinutes, qint16(3));
}

void TestOptions::timeZone_data()
{
    // stored is the TZONE text before the window opens; typed is null when nothing is typed; index
    // is value + 12 for the entry shown; saved and adjust are the TZONE text and offset after
    // Save.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("adjust");
    QTest::newRow("blank and 2") << u" 2"_s << QString() << 14 << u" 2"_s << 2;
    QTest::newRow("-12, the first entry") << u"-12"_s << QString() << 0 << u"-12"_s << -12;
    // 2.5 is first made 2, so entry 14 is shown and " 2" is saved.
    QTest::newRow("2.5 rounds to the even 2") << u"2.5"_s << QString() << 14 << u" 2"_s << 2;
    // Typed text chooses no entry, and the stored value stays (never -13 hours).
    QTest::newRow("typed text selects nothing") << u"-3"_s << u"+5"_s << 9 << u"-3"_s << -3;
}

void TestOptions::timeZone()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, index);
    QFETCH(QString, saved);
    QFETCH(int, adjust);
    Harness h;
    LoadWindow(h);
    h.settings.Write(AppTavo, u"OPTIONS"_s, u"TZONE"_s, stored);
    // As the group load leaves it.
    h.ctx().state.TimeZoneAdjust = ToInt16(LeadingNumber(stored)).value_or(0);
    OptionsWindow* options = Open(h);
    QComboBox* zone = List(options, u"cboTZone"_s);
    QCOMPARE(zone->count(), 25);
    QCOMPARE(zone->itemText(11), u"-1"_s);
    QCOMPARE(zone->itemText(24), u" 12"_s);
    QCOMPARE(zone->currentIndex(), index);
    // Typing leaves index -1, the case in which Save keeps the stored zone.
    if (!typed.isNull()) {
        TypeInto(zone, typed);
        QCOMPARE(zone->currentIndex(), -1);
    }
    SaveAndClose(options);
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"TZONE"_s), saved);
    QCOMPARE(h.ctx().state.TimeZoneAdjust, qint16(adjust));
}

void TestOptions::browse_data()
{
    // cancel stands for a dialog closed without a file; special is whether the choice opens
    // Frame5; path is the browser path after Save.
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("special");
    QTest::addColumn<QString>("path");
    QTest::newRow("a browser") << false << u"/usr/bin/firefox"_s << false << u"/usr/bin/firefox"_s;
    // Only the exact lower-case file name counts. It opens the panel, and the browser path keeps
    // its old value.
    QTest::newRow("quietpanel.exe opens the panel") << false << u"/opt/x/quietpanel.exe"_s << true << u"/usr/bin/old"_s;
    QTest::newRow("QUIETPANEL.EXE is a browser")
        << false << u"/opt/x/QUIETPANEL.EXE"_s << false << u"/opt/x/QUIETPANEL.EXE"_s;
    QTest::newRow("quietpanel.exe2 is a browser")
        << false << u"/opt/quietpanel.exe2"_s << false << u"/opt/quietpanel.exe2"_s;
    QTest::newRow("cancelled") << true << QString() << false << u"/usr/bin/old"_s;
}

void TestOptions::browse()
{
    QFETCH(bool, cancel);
    QFETCH(QString, chosen);
    QFETCH(bool, special);
    QFETCH(QString, path);
    Harness h;
    LoadWindow(h);
    h.ctx().state.Options.BrowserPath = u"/usr/bin/old"_s;
    OptionsWindow* options = Open(h);
    // nullopt answers the dialog as cancelled.
    h.prompts.SetNextFile(cancel ? std::nullopt : std::optional<QString>(chosen));
    Button(options, u"cmdSelect"_s)->click();
    // Each prompt is recorded as its title and its starting folder, joined by a bar.
    QCOMPARE(h.prompts.Asked().last(), u"Select your Internet Browser|/usr/bin/"_s);
    QCOMPARE(Text(options, u"txtBPath"_s)->text(), path);
    QCOMPARE(Child<QGroupBox>(options, u"Frame5"_s)->isVisible(), special);
    QCOMPARE(options->DesignHeight(), special ? OptionsWindow::SpecialHeight : OptionsWindow::SmallHeight);
    // Only the special view checks the exact height and that the whole panel fits.
    if (special) {
        QCOMPARE(options->height(), OptionsWindow::ClientHeight(OptionsWindow::SpecialHeight));
        QVERIFY(WhollyInside(options, u"Frame5"_s));
    }
    SaveAndClose(options);
    QCOMPARE(h.ctx().state.Options.BrowserPath, path);
}

void TestOptions::soundAndDefaultButtons()
{
    Harness h;
    LoadWindow(h);
    h.ctx().state.AlertSound.SamplePath = u"/tmp/bell.wav"_s;
    h.ctx().state.Options.BrowserPath = u"/usr/bin/old"_s;
    OptionsWindow* options = Open(h);
    QLineEdit* sample = Text(options, u"txtSample"_s);

    // A cancelled sound dialog keeps the box's path.
    h.prompts.SetNextFile(std::nullopt);
    Button(options, u"cmdEditSample"_s)->click();
    QCOMPARE(h.prompts.Asked().last(), u"Select a wave sound file|/usr/share/sounds/"_s);
    QCOMPARE(sample->text(), u"/tmp/bell.wav"_s);
    h.prompts.SetNextFile(u"/tmp/gong.WAV"_s);
    Button(options, u"cmdEditSample"_s)->click();
    QCOMPARE(sample->text(), u"/tmp/gong.WAV"_s);
    // Test plays what the box shows, before anything is saved.
    Button(options, u"cmdTest"_s)->click();
    QCOMPARE(h.sound.played, QStringList{u"/tmp/gong.WAV"_s});
    // The stored sample is still bell.wav, since nothing is taken over before Save.
    QCOMPARE(h.ctx().state.AlertSound.SamplePath, u"/tmp/bell.wav"_s);

    // cmdDefault sets the box to DefaultBrowserPath; Save then stores it.
    Button(options, u"cmdDefault"_s)->click();
    QCOMPARE(Text(options, u"txtBPath"_s)->text(), DefaultBrowserPath());
    SaveAndClose(options);
    QCOMPARE(h.ctx().state.Options.BrowserPath, DefaultBrowserPath());
}

void TestOptions::viewsMoreAndLess()
{
    Harness h;
    LoadWindow(h);
    OptionsWindow* options = Open(h);
    QPushButton* more = Button(options, u"cmdMore"_s);
    QCOMPARE(more->text(), u"More >>>"_s);

    more->click();
    QCOMPARE(more->text(), u"Less >>>"_s);
    QCOMPARE(options->DesignHeight(), OptionsWindow::LargeHeight);
    QCOMPARE(options->height(), OptionsWindow::ClientHeight(OptionsWindow::LargeHeight));
    for (const QString& frame : {u"Frame4"_s, u"labelCountry"_s, u"Frame2"_s})
        QVERIFY2(WhollyInside(options, frame), qPrintable(frame));

    // A special browser chosen in the large view switches to the special height, and the button
    // keeps its Less label.
    h.prompts.SetNextFile(u"/opt/quietpanel.exe"_s);
    Button(options, u"cmdSelect"_s)->click();
    QCOMPARE(options->DesignHeight(), OptionsWindow::SpecialHeight);
    QCOMPARE(more->text(), u"Less >>>"_s);

    // From the special view, Less goes to the small view, not back to the large one.
    more->click();
    QCOMPARE(more->text(), u"More >>>"_s);
    QCOMPARE(options->DesignHeight(), OptionsWindow::SmallHeight);
    QCOMPARE(options->height(), OptionsWindow::ClientHeight(OptionsWindow::SmallHeight));
    more->click();
    QCOMPARE(options->DesignHeight(), OptionsWindow::LargeHeight);
    // The panel stays shown but the lower edge cuts it off.
    QVERIFY(Child<QGroupBox>(options, u"Frame5"_s)->isVisible());
    // The large view is shorter than the special one, so Frame5 stays visible yet starts below the
    // lower edge.
    QVERIFY(CutOff(options, u"Frame5"_s));
    options->deleteLater();
}

void TestOptions::refusedNumberKeepsTheWindow()
{
    // The rules of the three boxes are tested in tst_optionsrules; here the window shows a refusal.
    Harness h;
    LoadWindow(h);
    // Read now, to show that a refused save writes nothing to disk.
    const QByteArray configFile = TestProfile::ReadFile(h.Data(ConfigFileName));
    OptionsWindow* options = Open(h);
    // A valid change made beside the refused number, to show that nothing at all is taken over
    // while one number is refused.
    Check(options, u"chkRemove"_s)->setChecked(true);
    QLineEdit* speed = Text(options, u"txtProgSpeed"_s);
    speed->setText(u"99"_s);
    Button(options, u"cmdOK"_s)->click();
    // One warning, and only one prompt in all, for a speed below 100.
    QCOMPARE(h.prompts.Asked(), QStringList{u"Talvon|Program Speed must be a whole number from 100 to 32767."_s});
    QCOMPARE(h.prompts.AskedIcons().last(), Prompts::Icon::Warning);
    QVERIFY(options->isVisible());
    // Focus goes back to the refused box with its text selected, so typing replaces the number.
    QCOMPARE(options->focusWidget(), speed);
    QCOMPARE(speed->selectedText(), u"99"_s);
    QCOMPARE(h.ctx().state.Config.ProgramSpeed, qint16(5000));
    QVERIFY(!h.ctx().state.Options.RemoveEnded);
    QCOMPARE(TestProfile::ReadFile(h.Data(ConfigFileName)), configFile);
    // Put right, the same window saves.
    speed->setText(u"200"_s);
    SaveAndClose(options);
    QCOMPARE(h.ctx().state.Config.ProgramSpeed, qint16(200));
    QVERIFY(h.ctx().state.Options.RemoveEnded);
}

void TestOptions::cancelAndEscapeSaveNothing()
{
    Harness h;
    LoadWindow(h);
    const bool watching = h.window->Watcher()->ViewerStarted();
    // A copy of the whole state, for comparing field by field after Exit.
    const SharedState before = h.ctx().state;
    const QByteArray optionsFile = TestProfile::ReadFile(h.Data(OptionsFileName));
    const QByteArray configFile = TestProfile::ReadFile(h.Data(ConfigFileName));
    OptionsWindow* options = Open(h);
    QPointer<OptionsWindow> guard(options);

    Check(options, u"ChkClip"_s)->setChecked(false);
    Check(options, u"chkScrn"_s)->setChecked(true);
    Radio(options, u"Option5"_s)->setChecked(true);
    Radio(options, u"OptCty(1)"_s)->setChecked(true);
    List(options, u"cboUpdateTime"_s)->setCurrentIndex(8);
    Text(options, u"txtProgSpeed"_s)->setText(u"junk"_s);
    h.prompts.SetNextFile(u"/usr/bin/konqueror"_s);
    Button(options, u"cmdSelect"_s)->click();

    // Neither Escape on the window nor Return in a text box closes it; only cmdExit does.
    QTest::keyClick(options, Qt::Key_Escape);
    QTest::keyClick(Text(options, u"txtSnipeTime"_s), Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(options->isVisible());

    Button(options, u"cmdExit"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 2000);
    const SharedState& st = h.ctx().state;
    QCOMPARE(st.Options.ClipboardActive, before.Options.ClipboardActive);
    QCOMPARE(st.Options.UpdateMinutes, before.Options.UpdateMinutes);
    QCOMPARE(st.Options.BrowserPath, before.Options.BrowserPath);
    QCOMPARE(st.Config.ColourScheme, before.Config.ColourScheme);
    QCOMPARE(st.Config.ProgramSpeed, before.Config.ProgramSpeed);
    QCOMPARE(st.Country, before.Country);
    QCOMPARE(TestProfile::ReadFile(h.Data(OptionsFileName)), optionsFile);
    QCOMPARE(TestProfile::ReadFile(h.Data(ConfigFileName)), configFile);
    // Exit writes none of the three keys, not even those that Save always writes.
    for (const QString& key : {u"TZONE"_s, u"SCREEN"_s, u"COUNTRY"_s})
        QVERIFY2(!h.settings.Contains(AppTavo, u"OPTIONS"_s, key), qPrintable(key));
    QCOMPARE(h.window->Watcher()->ViewerStarted(), watching);
    // The list keeps scheme 1's colour after Exit, although Option5 was ticked.
    QCOMPARE(h.window->ListBackground(), SchemeColour(1));
    QVERIFY(h.window->isEnabled());
    h.ctx().shell = h.window.get();
}

void TestOptions::aboutOpensWithoutClosing()
{
    Harness h;
    LoadWindow(h);
    OptionsWindow* options = Open(h);
    Button(options, u"cmdAbout"_s)->click();
    // The about window is looked for under the main window and shown beside the options window,
    // which stays open.
    AboutWindow* about = h.window->findChild<AboutWindow*>();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QVERIFY(options->isVisible());
    about->OkButton()->click();
    // OK on the about window clears DialogOpen.
    QVERIFY(!h.ctx().state.DialogOpen);
    options->deleteLater();
}

void TestOptions::countryChangeSynchronisesAndUpdates()
{
    SiteHarness h;
    QCOMPARE(h.ctx().state.Country, u"US"_s);
    QVERIFY(!h.ctx().state.Config.SyncTime);
    // Two auctions ending in five hours, each with a fetched row, so that a country change has
    // rows to fetch again.
    for (qint64 n = 110000000051; n <= 110000000052; ++n) {
        h.AddAuction(n, 3600 * 5);
        QVERIFY(h.AddFetchedRow(n) >= 0);
    }
    // Counts from loading are cleared, so only the requests made by the save are counted.
    h.site.resetRequestCounts();

    OptionsWindow* options = Open(h);
    QVERIFY(Radio(options, u"OptCty(0)"_s)->isChecked());
    Radio(options, u"OptCty(1)"_s)->setChecked(true);
    // The window is out of sight before the update pass starts showing its progress.
    bool shownDuringUpdate = true;
    connect(h.window.get(), &MainWindow::PanelChanged, options, [&shownDuringUpdate, options](int panel) {
        if (panel == 2)
            shownDuringUpdate = options->isVisible();
    });
    SaveAndClose(options);
    QVERIFY(!shownDuringUpdate);
    QCOMPARE(h.settings.Read(AppTavo, u"OPTIONS"_s, u"COUNTRY"_s), u"UK"_s);
    QCOMPARE(h.ctx().state.Country, u"UK"_s);
    // The country change makes one time sync against the UK's zone and none against the US one.
    QCOMPARE(h.site.requestCount(u"/location2.php3/Europe/London"_s), 1);
    QCOMPARE(h.site.requestCount(u"/location5.php3/America/Los_Angeles"_s), 0);
    // Each row is fetched again once, through the UK path.
    for (qint64 n = 110000000051; n <= 110000000052; ++n)
        QCOMPARE(h.site.requestCount(u"/uk/ws/eBayISAPI.dll?ViewItem&item="_s + QString::number(n)), 1);
    // The update pass ends with both Busy and UpdatingAll cleared.
    QVERIFY(!h.ctx().state.Busy);
    QVERIFY(!h.ctx().state.UpdatingAll);

    // Saved again with the country unchanged, the window starts neither a sync nor any fetch.
    h.site.resetRequestCounts();
    options = Open(h);
    QVERIFY(Radio(options, u"OptCty(1)"_s)->isChecked());
    SaveAndClose(options);
    QCOMPARE(h.site.requestCount(u"/location2.php3/Europe/London"_s), 0);
    QCOMPARE(h.ItemRequests(110000000051) + h.ItemRequests(110000000052), 0);
}

// QTEST_MAIN creates a QApplication, which widgets need; the other tests run without one.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"

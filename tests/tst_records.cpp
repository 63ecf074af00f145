// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QTest>

#include "core/state/context.h"
#include "platform/clock.h"
#include "platform/recordfile.h"
#include "platform/settingsstore.h"
#include "core/storage/settings.h"
#include "testprofile.h"

using namespace Qt::StringLiterals;

namespace {

// Windows paths the default records are compared against; the platform's own defaults differ, so
// the tests put these back in before comparing bytes.
const QString WindowsBrowser = u"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"_s;
const QString WindowsSound = u"c:\\windows\\media\\tada.wav"_s;

// Hand-laid records with the defaults; the one field that differs by connection is filled in.
QByteArray OptionsBytes(quint8 updateMinutes)
{
    // The record in field order: one byte of update minutes, one zero byte, three 16-bit fields,
    // then each path as a 16-bit length and its bytes, and the clipboard flag last; with these
    // paths it is 1+1+6+2+47+2+25+2 = 86 bytes, as defaultRecords checks.
    QByteArray bytes;
    bytes += char(updateMinutes);
    bytes += QByteArray::fromHex("00"
                                 "0500"   // SnipeSeconds 5
                                 "0f00"   // AlertMinutes 15
                                 "0000"   // RemoveEnded false
                                 "2f00"); // 47 characters
    // The length word before this counts 47 characters; it must match the string exactly or every
    // later field shifts.
    bytes += "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
    bytes += QByteArray::fromHex("1900"); // 25 characters
    bytes += "c:\\windows\\media\\tada.wav";
    bytes += QByteArray::fromHex("ffff"); // ClipboardActive true
    return bytes;
}

QByteArray ConfigBytes(quint8 maxSnipeItems)
{
    // Integers are little-endian, as the 3000 written as b80b0000 shows; the fields before
    // MaxSnipeItems take 2+2+2+4+2+2 = 14 bytes.
    QByteArray bytes = QByteArray::fromHex("0000"     // GroupIndex 0
                                           "ffff"     // CheckUpdates true
                                           "ffff"     // SyncTime true
                                           "b80b0000" // SyncAccuracy 3000
                                           "8813"     // ProgramSpeed 5000
                                           "ffff");   // UpdateActive true
    // The one field in this record that differs between the broadband and dial-up defaults, 8
    // against 4; with the zero byte and the four window fields after it the record totals
    // 14+1+1+2+16 = 34 bytes.
    bytes += char(maxSnipeItems);
    bytes += QByteArray::fromHex("00"
                                 "0100"       // ColourScheme 1
                                 "e8030000"   // WindowLeft 1000
                                 "b80b0000"   // WindowTop 3000
                                 "28230000"   // WindowWidth 9000
                                 "a00f0000"); // WindowHeight 4000
    return bytes;
}

QByteArray SoundBytes()
{
    // Laid out as 2 bytes of length, 25 of path, 2 for the empty spare text and 20 spare bytes: 49
    // in all, or 24 plus the path's bytes, as recordRoundTrip checks.
    QByteArray bytes = QByteArray::fromHex("1900"); // 25 characters
    bytes += "c:\\windows\\media\\tada.wav";
    bytes += QByteArray::fromHex("0000"); // SpareText empty
    bytes += QByteArray(20, '\0');        // SpareBytes
    return bytes;
}

// Bundles a manual clock and a settings store with the AppContext that points at them; ctx holds
// the addresses of the other two members, so a Context is used where it was built and not copied.
struct Context
{
    ManualClock clock;
    SettingsStore settings;
    AppContext ctx;

    explicit Context(const QString& dataPath)
    {
        ctx.clock = &clock;
        ctx.settings = &settings;
        ctx.state.DataPath = dataPath;
    }
};

} // namespace

// Settings records: exact file layout, reading short files, refusing records that do not fit; the settings
// store; first-run defaults and the start-up preparation.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void defaultRecords_data();
    void defaultRecords();
    void recordRoundTrip();
    void booleansAreMinusOne();
    void shortRecordFiles_data();
    void shortRecordFiles();
    void olderCodePageText();
    void recordLimit_data();
    void recordLimit();
    void writeIntoMissingFolder();
    void recordNumber();

    void storeIgnoresKeyCase();
    void storeKeepsValuesVerbatim_data();
    void storeKeepsValuesVerbatim();
    void storeDefaultsAndApplications();

    void timeoutMinutes_data();
    void timeoutMinutes();
    void dataFolderCreation();
};

void TestRecords::defaultRecords_data()
{
    QTest::addColumn<bool>("broadband");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("config");

    QTest::newRow("broadband") << true << u"5"_s << OptionsBytes(5) << ConfigBytes(8);
    QTest::newRow("dial-up") << false << u"10"_s << OptionsBytes(15) << ConfigBytes(4);
}

void TestRecords::defaultRecords()
{
    QFETCH(bool, broadband);
    QFETCH(QString, timeout);
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, config);
    TestProfile profile;
    Context c(profile.DataPath());
    // A non-zero group, so the expected GroupIndex 0 in ConfigBytes shows that the defaults reset
    // it rather than leave it.
    c.ctx.state.Config.GroupIndex = 3; // the defaults reopen the default group

    // Broadband gives a 5-minute timeout, 5 update minutes and 8 snipe items; dial-up gives 10, 15
    // and 4, per the data rows.
    if (broadband)
        ApplyBroadbandDefaults(c.ctx);
    else
        ApplyDialupDefaults(c.ctx);

    QCOMPARE(c.settings.Read(AppTavo, SectionOptions, u"TMOUT"_s), timeout);
    QVERIFY(!c.ctx.state.Options.BrowserPath.isEmpty());
    QCOMPARE(c.ctx.state.Options.SoundPath, c.ctx.state.AlertSound.SamplePath);
    // The platform's paths replace the Windows ones; with the Windows ones the layout must match byte for byte.
    c.ctx.state.Options.BrowserPath = WindowsBrowser;
    c.ctx.state.Options.SoundPath = WindowsSound;
    c.ctx.state.AlertSound.SamplePath = WindowsSound;

    // Guards the hand-laid tables themselves, so a miscounted table fails here rather than as a
    // byte mismatch below.
    QCOMPARE(options.size(), 86);
    QCOMPARE(config.size(), 34);
    QCOMPARE(SoundBytes().size(), 49);
    QCOMPARE(PackOptions(c.ctx.state.Options), options);
    QCOMPARE(PackConfig(c.ctx.state.Config), config);
    QCOMPARE(PackSound(c.ctx.state.AlertSound), SoundBytes());

    // Through the files and back.
    QDir().mkpath(profile.DataPath());
    QCOMPARE(WriteOptions(c.ctx), FileError::None);
    QCOMPARE(WriteConfig(c.ctx), FileError::None);
    QCOMPARE(WriteSound(c.ctx), FileError::None);
    // startsWith, because the file may run on past the packed record; only its leading bytes are
    // fixed.
    QVERIFY(TestProfile::ReadFile(profile.DataPath() + OptionsFileName).startsWith(options));
    QVERIFY(TestProfile::ReadFile(profile.DataPath() + ConfigFileName).startsWith(config));
    QVERIFY(TestProfile::ReadFile(profile.DataPath() + SoundFileName).startsWith(SoundBytes()));
    const SharedState written = c.ctx.state;
    // A fresh state with only the data path restored, so the reads cannot pass by seeing values
    // left over from the writes.
    c.ctx.state = SharedState();
    c.ctx.state.DataPath = profile.DataPath();
    ReadOptions(c.ctx);
    ReadConfig(c.ctx);
    ReadSound(c.ctx);
    // Compared through PackOptions and PackConfig, so every field in the layout is checked without
    // naming each one.
    QCOMPARE(PackOptions(c.ctx.state.Options), PackOptions(written.Options));
    QCOMPARE(PackConfig(c.ctx.state.Config), PackConfig(written.Config));
    QCOMPARE(c.ctx.state.AlertSound.SamplePath, WindowsSound);
}

void TestRecords::recordRoundTrip()
{
    OptionsRecord o;
    // Values at the edges of each field: a negative count, the 16-bit top, and paths with
    // non-ASCII characters that take more bytes than characters.
    o.UpdateMinutes = 240;
    o.SnipeSeconds = -7;
    o.AlertMinutes = 32767;
    o.RemoveEnded = true;
    o.BrowserPath = u"/usr/bin/firefox"_s;
    o.SoundPath = u"/home/anne/Klänge/glocke.wav"_s;
    o.ClipboardActive = false;
    const OptionsRecord back = UnpackOptions(PackOptions(o));
    QCOMPARE(back.UpdateMinutes, o.UpdateMinutes);
    QCOMPARE(back.SnipeSeconds, o.SnipeSeconds);
    QCOMPARE(back.AlertMinutes, o.AlertMinutes);
    QCOMPARE(back.RemoveEnded, true);
    QCOMPARE(back.BrowserPath, o.BrowserPath);
    QCOMPARE(back.SoundPath, o.SoundPath);
    QCOMPARE(back.ClipboardActive, false);

    ConfigRecord c;
    c.GroupIndex = 12;
    // Written as a difference so the literal stays within int: the 32-bit minimum, with the
    // maximum in WindowWidth below.
    c.SyncAccuracy = -2147483647 - 1;
    c.ProgramSpeed = -1;
    c.MaxSnipeItems = 4;
    c.ColourScheme = 5;
    c.WindowLeft = -60000;
    c.WindowTop = 123456;
    c.WindowWidth = 2147483647;
    c.WindowHeight = 1;
    c.CheckUpdates = true;
    const ConfigRecord cb = UnpackConfig(PackConfig(c));
    QCOMPARE(cb.GroupIndex, c.GroupIndex);
    QCOMPARE(cb.CheckUpdates, true);
    // SyncTime and UpdateActive were left at their defaults and come back false.
    QCOMPARE(cb.SyncTime, false);
    QCOMPARE(cb.SyncAccuracy, c.SyncAccuracy);
    QCOMPARE(cb.ProgramSpeed, c.ProgramSpeed);
    QCOMPARE(cb.UpdateActive, false);
    QCOMPARE(cb.MaxSnipeItems, c.MaxSnipeItems);
    QCOMPARE(cb.ColourScheme, c.ColourScheme);
    QCOMPARE(cb.WindowLeft, c.WindowLeft);
    QCOMPARE(cb.WindowTop, c.WindowTop);
    QCOMPARE(cb.WindowWidth, c.WindowWidth);
    QCOMPARE(cb.WindowHeight, c.WindowHeight);

    SoundRecord s;
    s.SamplePath = u"/tmp/ä.wav"_s;
    const QByteArray packed = PackSound(s);
    // 24 fixed bytes plus the path; the 'ä' takes two bytes in UTF-8, so a length counted in
    // characters would fall one short of the 11 bytes.
    QCOMPARE(packed.size(), 24 + s.SamplePath.toUtf8().size()); // the length counts bytes
    QCOMPARE(UnpackSound(packed).SamplePath, s.SamplePath);
}

void TestRecords::booleansAreMinusOne()
{
    // Readers test for -1; any other non-zero value is false.
    RecordReader reader(QByteArray::fromHex("ffff0100feff"));
    // The data holds three 16-bit words: only ffff, the -1, reads as true, while 1 and -2 read as
    // false.
    QCOMPARE(reader.Bool(), true);
    QCOMPARE(reader.Bool(), false);
    QCOMPARE(reader.Bool(), false);
    // Reading past the end gives false rather than failing.
    QCOMPARE(reader.Bool(), false); // past the data
}

void TestRecords::shortRecordFiles_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("length"); // bytes of the default options record kept
    QTest::addColumn<int>("updateMinutes");
    QTest::addColumn<int>("alertMinutes");
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("sound");

    QTest::newRow("missing") << false << 0 << 0 << 0 << QString() << QString();
    QTest::newRow("empty") << true << 0 << 0 << 0 << QString() << QString();
    // One byte keeps only UpdateMinutes; every later field falls back to zero or empty.
    QTest::newRow("one byte") << true << 1 << 5 << 0 << QString() << QString();
    // 30 bytes: the browser text starts at offset 10, after 1+1+6 bytes and its 2-byte length, so
    // 20 of its 47 characters survive and the sound path is lost.
    QTest::newRow("cut in a text") << true << 30 << 5 << 15 << WindowsBrowser.left(20) << QString();
    // 84 of 86 bytes: only the 2-byte ClipboardActive flag is cut, so it reads false while both
    // paths are whole.
    QTest::newRow("cut before the last field") << true << 84 << 5 << 15 << WindowsBrowser << WindowsSound;
}

void TestRecords::shortRecordFiles()
{
    QFETCH(bool, exists);
    QFETCH(int, length);
    QFETCH(int, updateMinutes);
    QFETCH(int, alertMinutes);
    QFETCH(QString, browser);
    QFETCH(QString, sound);
    TestProfile profile;
    const QString path = profile.DataPath() + OptionsFileName;
    if (exists)
        TestProfile::WriteFile(path, OptionsBytes(5).left(length));

    const OptionsRecord o = UnpackOptions(ReadRecordFile(path));
    QCOMPARE(int(o.UpdateMinutes), updateMinutes);
    QCOMPARE(int(o.AlertMinutes), alertMinutes);
    QCOMPARE(o.BrowserPath, browser);
    QCOMPARE(o.SoundPath, sound);
    // False in every row, since even the longest cut stops before the flag.
    QCOMPARE(o.ClipboardActive, false);

    // A missing file reads as empty, and an empty record unpacks to zeros and empty text.
    const ConfigRecord c = UnpackConfig(ReadRecordFile(path + u".missing"_s));
    QCOMPARE(c.ProgramSpeed, qint16(0));
    QCOMPARE(c.WindowHeight, 0);
    QCOMPARE(UnpackSound(QByteArray()).SamplePath, QString());
}

void TestRecords::olderCodePageText()
{
    // Files from older installations hold Windows-1252 bytes, which are not valid UTF-8.
    const QByteArray record = QByteArray::fromHex("1200") + "c:\\m\xfasica\\\x80uro.wav" + QByteArray(22, '\0');
    QCOMPARE(UnpackSound(record).SamplePath, u"c:\\música\\€uro.wav"_s);
}

void TestRecords::recordLimit_data()
{
    QTest::addColumn<int>("browserLength");
    QTest::addColumn<bool>("fits");

    // Options has 14 fixed bytes, and here 25 bytes of sound path; 89+25 = 114 path characters
    // give the 128 bytes the fitting case compares with RecordLength, and one more overflows.
    QTest::newRow("114 characters of paths") << 89 << true;
    QTest::newRow("115 characters of paths") << 90 << false;
}

void TestRecords::recordLimit()
{
    QFETCH(int, browserLength);
    QFETCH(bool, fits);
    TestProfile profile;
    Context c(profile.DataPath());
    const QString path = profile.DataPath() + OptionsFileName;
    TestProfile::WriteFile(path, OptionsBytes(5));
    const QByteArray before = TestProfile::ReadFile(path);

    c.ctx.state.Options.UpdateMinutes = 2;
    // Plain ASCII, so each character is one byte and the counts above hold.
    c.ctx.state.Options.BrowserPath = QString(browserLength, u'b');
    c.ctx.state.Options.SoundPath = WindowsSound;
    const FileError result = WriteOptions(c.ctx);
    if (fits) {
        QCOMPARE(result, FileError::None);
        const QByteArray after = TestProfile::ReadFile(path);
        QCOMPARE(after.left(RecordLength), PackOptions(c.ctx.state.Options));
        QCOMPARE(PackOptions(c.ctx.state.Options).size(), RecordLength);
    } else {
        // A record that does not fit is refused before anything is written: the file keeps its old
        // bytes.
        QCOMPARE(result, FileError::TooLong);
        QCOMPARE(DescribeFileError(result).number, 59);
        QCOMPARE(TestProfile::ReadFile(path), before);
    }

    // The sound record allows 104 characters.
    c.ctx.state.AlertSound.SamplePath = QString(browserLength + 15, u's');
    // Old contents are written first so the failing case can show the file untouched.
    TestProfile::WriteFile(profile.DataPath() + SoundFileName, SoundBytes());
    QCOMPARE(WriteSound(c.ctx) == FileError::None, fits);
    if (!fits)
        QCOMPARE(TestProfile::ReadFile(profile.DataPath() + SoundFileName), SoundBytes());
}

void TestRecords::writeIntoMissingFolder()
{
    TestProfile profile;
    // Nothing creates the parent folders here, so the write fails and its error carries a non-zero
    // number.
    const FileError result = WriteRecordFile(profile.Root() + u"/no/such/folder/x.tvd"_s, QByteArray("ab"));
    QVERIFY(result != FileError::None);
    QVERIFY(DescribeFileError(result).number != 0);
}

void TestRecords::recordNumber()
{
    TestProfile profile;
    const QString path = profile.DataPath() + GroupNamesFileName;
    QByteArray file;
    // Two whole records of RecordLength bytes, then a short one.
    for (char c : {'a', 'b'})
        file += QByteArray(RecordLength, c);
    file += QByteArray(10, 'c'); // a last record cut short
    TestProfile::WriteFile(path, file);

    // Record numbers start at 1, so 2 picks the second whole record.
    QCOMPARE(ReadRecordNumber(path, 2), std::optional<QByteArray>(QByteArray(RecordLength, 'b')));
    // A cut-short last record comes back with the bytes it has.
    QCOMPARE(ReadRecordNumber(path, 3), std::optional<QByteArray>(QByteArray(10, 'c')));
    QVERIFY(!ReadRecordNumber(path, 4));
    // 0, any number past the last record, and a missing file all give no value.
    QVERIFY(!ReadRecordNumber(path, 0));
    QVERIFY(!ReadRecordNumber(path + u"x"_s, 1));
}

void TestRecords::storeIgnoresKeyCase()
{
    TestProfile profile;
    SettingsStore store;
    store.Write(AppTavo, u"OPTIONS"_s, u"Country"_s, u"UK"_s);
    // Keys and sections match regardless of case; a write under another case replaces the value
    // rather than adding a second key.
    QCOMPARE(store.Read(AppTavo, u"OPTIONS"_s, u"COUNTRY"_s), u"UK"_s);
    QVERIFY(store.Contains(AppTavo, u"options"_s, u"country"_s));
    store.Write(AppTavo, u"OPTIONS"_s, u"COUNTRY"_s, u"US"_s);
    QCOMPARE(store.Read(AppTavo, u"OPTIONS"_s, u"Country"_s), u"US"_s);
    // The file sits under the profile's config home, and the first write creates it.
    QCOMPARE(SettingsStore::FilePath(AppTavo), profile.ConfigHome() + u"/Talvon/Tavo.ini"_s);
    QVERIFY(QFile::exists(SettingsStore::FilePath(AppTavo)));
}

void TestRecords::storeKeepsValuesVerbatim_data()
{
    QTest::addColumn<QString>("value");

    // Blanks, quotes, separators, backslashes and an empty value are all text an ini format could
    // trim or treat specially; each must come back exactly.
    QTest::newRow("zone with leading blank") << u" 3"_s;
    QTest::newRow("negative zone") << u"-12"_s;
    QTest::newRow("trailing blank") << u"5 "_s;
    QTest::newRow("only blanks") << u"  "_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("comma") << u"a, b"_s;
    QTest::newRow("semicolon") << u"x;y"_s;
    QTest::newRow("at sign first") << u"@seller"_s;
    QTest::newRow("quotes") << u"\"q\""_s;
    QTest::newRow("backslashes") << u"C:\\Program Files\\Talvon\\Data\\"_s;
    QTest::newRow("equals sign") << u"a=b"_s;
    QTest::newRow("non-ASCII") << u"Zoë's shop"_s;
}

void TestRecords::storeKeepsValuesVerbatim()
{
    QFETCH(QString, value);
    TestProfile profile;
    {
        // The store goes out of scope before reading, so the value must survive in the file rather
        // than in the object.
        SettingsStore store;
        store.Write(AppTavo, u"OPTIONS"_s, u"LSTUSR3"_s, value);
    }
    SettingsStore other; // a fresh reader, as the next start would be
    QVERIFY(other.Contains(AppTavo, u"OPTIONS"_s, u"LSTUSR3"_s));
    // The default is not expected back even for the empty value: Contains holds, so the stored
    // empty string wins.
    QCOMPARE(other.Read(AppTavo, u"OPTIONS"_s, u"LSTUSR3"_s, u"default"_s), value);
}

void TestRecords::storeDefaultsAndApplications()
{
    TestProfile profile;
    SettingsStore store;
    // A missing key reads as the empty string, or as the default given.
    QCOMPARE(store.Read(AppKestrin, u"DEFINITIONS"_s, u"FileVer"_s), QString());
    QCOMPARE(store.Read(AppTavo, u"OPTIONS"_s, u"TZONE"_s, u"0"_s), u"0"_s);
    store.Write(AppKestrin, u"DEFINITIONS"_s, u"FileVer"_s, u"173"_s);
    QCOMPARE(store.Read(AppKestrin, u"DEFINITIONS"_s, u"FILEVER"_s), u"173"_s);
    // Another application or section does not see it.
    QVERIFY(!store.Contains(AppTavo, u"DEFINITIONS"_s, u"FileVer"_s));
    QVERIFY(!store.Contains(AppKestrin, u"OPTIONS"_s, u"FileVer"_s));
}

void TestRecords::timeoutMinutes_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("storedAfter");

    // Missing, zero, negative, non-numeric or rounding-to-zero values all fall back to 5 minutes,
    // and that 5 is written back.
    QTest::newRow("missing") << false << QString() << 5 << u"5"_s;
    QTest::newRow("zero") << true << u"0"_s << 5 << u"5"_s;
    QTest::newRow("negative") << true << u"-3"_s << 5 << u"5"_s;
    QTest::newRow("no number") << true << u"soon"_s << 5 << u"5"_s;
    // Halves round to even: 2.5 gives 2 and 7.5 gives 8, while the stored text stays as written.
    QTest::newRow("2.5 to even") << true << u"2.5"_s << 2 << u"2.5"_s;
    QTest::newRow("7.5 to even") << true << u"7.5"_s << 8 << u"7.5"_s;
    QTest::newRow("dial-up value") << true << u"10"_s << 10 << u"10"_s;
    // 0.4 rounds to 0, which is handled like a stored zero.
    QTest::newRow("below a half") << true << u"0.4"_s << 5 << u"5"_s;
}

void TestRecords::timeoutMinutes()
{
    QFETCH(bool, present);
    QFETCH(QString, stored);
    QFETCH(int, minutes);
    QFETCH(QString, storedAfter);
    TestProfile profile;
    Context c(profile.DataPath());
    if (present)
        c.settings.Write(AppTavo, SectionOptions, u"TMOUT"_s, stored);

    // PrepareStorage reads TMOUT into TimeoutMinutes and rewrites it when it falls back.
    PrepareStorage(c.ctx);
    QCOMPARE(c.ctx.state.TimeoutMinutes, minutes);
    QCOMPARE(c.settings.Read(AppTavo, SectionOptions, u"TMOUT"_s), storedAfter);
}

void TestRecords::dataFolderCreation()
{
    TestProfile profile;
    {
        // Missing: created.
        Context c(profile.DataPath());
        QVERIFY(!QDir(profile.DataPath()).exists());
        PrepareStorage(c.ctx);
        QVERIFY(QDir(profile.DataPath()).exists());
        // Existing and empty: passed over.
        PrepareStorage(c.ctx);
        QVERIFY(QDir(profile.DataPath()).exists());
    }
    {
        // A new account may lack the parents of the per-user data folder: the whole path is made.
        const QString deep = profile.Root() + u"/a/b/Data/"_s;
        Context c(deep);
        // The parents a and b are made too; with no TMOUT stored the timeout still takes its
        // default of 5.
        PrepareStorage(c.ctx);
        QVERIFY(QDir(deep).exists());
        QCOMPARE(c.ctx.state.TimeoutMinutes, 5);
    }
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"

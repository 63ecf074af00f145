// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged files at start: every data file and the settings store, cut short, grown, overwritten with random bytes
// or holding absurd numbers, through the real load. The program starts with sound values, names the files it
// could not read fully, keeps each damaged file as "<name>.damaged" before anything rewrites it, and saves sound
// files again. Also: a group removal that was killed half-way is finished or undone at the next start.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QtEndian>

#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupnames.h"
#include "core/storage/groupstore.h"
#include "core/storage/renumber.h"
#include "core/storage/settings.h"
#include "harness.h"
#include "platform/recordfile.h"

using namespace Qt::StringLiterals;

namespace {

enum class Damage { Truncated, Grown, Random, Absurd };

const QByteArray GoodGroup = " 110000000001 \r\nBrass lamp\r\n 12.5 \r\n 3 \r\n12/20/2030 10:00:00 AM\r\nTrue\r\n\r\n"
                             " 110000000002 \r\nOld vase\r\n 4 \r\n 0 \r\n12/21/2030 11:00:00 AM\r\nFalse\r\n\r\n"
                             "\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

const QByteArray HostLines = "\n[HOSTS]\nITEM_US=http://127.0.0.1:9\nITEM_UK=http://127.0.0.1:9\n"
                             "SEARCH_US=http://127.0.0.1:9\nSEARCH_UK=http://127.0.0.1:9\nTIME=http://127.0.0.1:9\n"
                             "MAKER=http://127.0.0.1:9\n";

QByteArray RandomBytes(QRandomGenerator& random, qsizetype count)
{
    QByteArray bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

QByteArray LegacyRecord(double number, const QByteArray& title, qint64 price, qint16 bids, double end)
{
    QByteArray bytes(128, '\0');
    char* at = bytes.data();
    qToLittleEndian(number, at);
    qToLittleEndian(static_cast<quint16>(title.size()), at + 8);
    memcpy(at + 10, title.constData(), static_cast<size_t>(title.size()));
    at += 10 + title.size();
    qToLittleEndian(price, at);
    qToLittleEndian(bids, at + 8);
    qToLittleEndian(end, at + 10);
    qToLittleEndian(qint16(-1), at + 18);
    qToLittleEndian(quint16(0), at + 20);
    return bytes;
}

// What each file holds when absurd numbers stand where the program writes sound ones.
QByteArray Absurd(const QString& file, const QByteArray& good)
{
    QByteArray bytes = good;
    if (file == OptionsFileName) {
        qToLittleEndian(qint16(32767), bytes.data());      // UpdateMinutes
        qToLittleEndian(qint16(-32768), bytes.data() + 2); // SnipeSeconds
        qToLittleEndian(qint16(-5), bytes.data() + 4);     // AlertMinutes
        qToLittleEndian(qint16(77), bytes.data() + 6);     // RemoveEnded
        qToLittleEndian(quint16(65535), bytes.data() + 8); // BrowserPath's length
    } else if (file == ConfigFileName) {
        qToLittleEndian(qint16(-7), bytes.data());              // GroupIndex
        qToLittleEndian(qint32(-1), bytes.data() + 6);          // SyncAccuracy
        qToLittleEndian(qint16(1), bytes.data() + 10);          // ProgramSpeed
        qToLittleEndian(qint16(32767), bytes.data() + 14);      // MaxSnipeItems
        qToLittleEndian(qint16(9), bytes.data() + 16);          // ColourScheme
        qToLittleEndian(qint32(2000000000), bytes.data() + 18); // WindowLeft
        qToLittleEndian(qint32(-2000000000), bytes.data() + 22);
        qToLittleEndian(qint32(45000000), bytes.data() + 26);
        qToLittleEndian(qint32(30000000), bytes.data() + 30);
    } else if (file == SoundFileName) {
        qToLittleEndian(quint16(65535), bytes.data());
    } else if (file == u"GrpData0.bin"_s) {
        bytes = " 1e308 \r\nHuge\r\n 1e300 \r\n 99999999 \r\n12/20/99999 10:00:00 AM\r\nTrue\r\n\r\n"
                " -110000000003 \r\nNegative\r\n -5 \r\n -3 \r\n0/0/0\r\nFalse\r\n\r\n"
                " 110000000004 \r\nNaN\r\n nan \r\n inf \r\n\r\nFalse\r\n\r\n" +
                ClosingBlock();
    } else if (file == GroupNamesFileName) {
        qToLittleEndian(quint16(65535), bytes.data());
    } else if (file == RunMarkerFileName) {
        bytes = "\" 99999999999999999999999999\"\r\n";
    } else if (file == u"Talvon_auc.tvd"_s) {
        bytes = LegacyRecord(1e308, "Huge", std::numeric_limits<qint64>::max(), -32768, 1e300) +
                LegacyRecord(std::numeric_limits<double>::quiet_NaN(), "NaN", 0, 0,
                             std::numeric_limits<double>::quiet_NaN());
    } else if (file == u"Tavo.ini"_s) {
        bytes = "[OPTIONS]\nTMOUT=1e300\nTZONE=99999\nCOUNTRY=\\x1\\x2\nSCREEN=-1e9\nTIME=1e30\n"
                "[DEFINITIONS]\nPRGPATH=C:\\\\Program Files\\\\Talvon\\\\Data\\\\\n" +
                HostLines;
    } else if (file == u"Kestrin.ini"_s) {
        bytes = "[DEFINITIONS]\nFILEVER=-99999999999999999999\n";
    }
    return bytes;
}

QString Damaged(const QString& path)
{
    return path + u".damaged"_s;
}

bool IniParses(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/probe.ini"_s;
    TestProfile::WriteFile(path, bytes);
    const QSettings settings(path, QSettings::IniFormat);
    return settings.status() == QSettings::NoError;
}

bool NoControl(const QString& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

// Everything the run works with is a value the program itself could have chosen.
QString Unsound(Harness& h)
{
    const SharedState& st = h.ctx().state;
    const OptionsRecord& o = st.Options;
    const ConfigRecord& c = st.Config;
    if (o.UpdateMinutes < 1 || o.UpdateMinutes > 1440 || o.SnipeSeconds < 0 || o.AlertMinutes < 0)
        return u"options"_s;
    if (!NoControl(o.BrowserPath) || !NoControl(o.SoundPath) || !NoControl(st.AlertSound.SamplePath))
        return u"paths"_s;
    if (c.ProgramSpeed < 100 || h.window->Timer1()->interval() != c.ProgramSpeed)
        return u"tick"_s;
    if (c.GroupIndex < 0 || c.GroupIndex >= 50 || c.ColourScheme < 1 || c.ColourScheme > 5 || c.MaxSnipeItems < 0 ||
        c.MaxSnipeItems > 100 || c.SyncAccuracy < 0)
        return u"config"_s;
    if (!h.window->screen()->availableGeometry().contains(QRect(h.window->pos(), h.window->size())))
        return u"placement"_s;
    if (st.TimeZoneAdjust < -12 || st.TimeZoneAdjust > 12 || st.TimeoutMinutes <= 0 ||
        !QDir::isAbsolutePath(st.DataPath))
        return u"settings store"_s;
    if (st.GroupName.size() > 20 || !NoControl(st.GroupName))
        return u"group name"_s;
    const WatchListModel& list = *h.ctx().list;
    if (st.ItemCount != list.RowCount())
        return u"item count"_s;
    for (int row = 0; row < list.RowCount(); ++row) {
        const auto number = ParseNumber(list.Text(row, WatchListModel::ItemNumber));
        if (!number || *number <= 0)
            return u"row number"_s;
    }
    return {};
}

} // namespace

class TestDamaged : public QObject
{
    Q_OBJECT

private slots:
    void damagedFileAtStart_data();
    void damagedFileAtStart();
    void interruptedRemoval_data();
    void interruptedRemoval();
};

void TestDamaged::damagedFileAtStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("damage");
    const QStringList files = {OptionsFileName,     ConfigFileName,     SoundFileName,
                               u"GrpData0.bin"_s,   GroupNamesFileName, RunMarkerFileName,
                               u"Talvon_auc.tvd"_s, u"Tavo.ini"_s,      u"Kestrin.ini"_s};
    const std::pair<Damage, const char*> damages[] = {{Damage::Truncated, "cut short"},
                                                      {Damage::Grown, "grown"},
                                                      {Damage::Random, "random bytes"},
                                                      {Damage::Absurd, "absurd numbers"}};
    for (const QString& file : files) {
        for (const auto& [damage, name] : damages)
            QTest::addRow("%s, %s", qPrintable(file), name) << file << int(damage);
    }
}

void TestDamaged::damagedFileAtStart()
{
    QFETCH(QString, file);
    QFETCH(int, damage);
    Harness h;
    h.SeedSettings();
    // Group 1 is open so that its name is read from the name file.
    ConfigRecord config = UnpackConfig(ReadRecordFile(h.Data(ConfigFileName)));
    config.GroupIndex = 1;
    TestProfile::WriteFile(h.Data(ConfigFileName), PackConfig(config));
    TestProfile::WriteFile(h.Data(u"GrpData1.bin"_s), GoodGroup);
    TestProfile::WriteFile(h.Data(u"GrpData0.bin"_s), GoodGroup);
    TestProfile::WriteFile(h.Data(GroupNamesFileName), PackGroupNames({u"Garden"_s, u"Books"_s}));
    h.settings.Write(AppTavo, SectionOptions, u"TZONE"_s, u" 3"_s);
    const bool legacy = file == u"Talvon_auc.tvd"_s;
    if (legacy) {
        h.settings.Write(AppKestrin, SectionDefinitions, u"FileVer"_s, QString());
        TestProfile::WriteFile(h.Data(file), LegacyRecord(110000000005, "Clock", 50000, 2, 47000.5) +
                                                 LegacyRecord(110000000006, "Chair", 10000, 0, 47001.25));
    }
    if (file == GroupFileName(0)) {
        config.GroupIndex = 0;
        TestProfile::WriteFile(h.Data(ConfigFileName), PackConfig(config));
    }

    const bool ini = file.endsWith(u".ini"_s);
    const QString path = ini ? SettingsStore::FilePath(file.chopped(4)) : h.Data(file);
    const QByteArray good = TestProfile::ReadFile(path);
    QVERIFY(!good.isEmpty());
    QRandomGenerator random(static_cast<quint32>(qHash(file) ^ quint32(damage)));
    QByteArray bad;
    switch (static_cast<Damage>(damage)) {
    case Damage::Truncated:
        bad = good.left(good.size() / 2 + 1);
        break;
    case Damage::Grown:
        bad = good + RandomBytes(random, 300);
        break;
    case Damage::Random:
        bad = RandomBytes(random, qMax<qsizetype>(good.size(), 64));
        break;
    case Damage::Absurd:
        bad = Absurd(file, good);
        break;
    }
    // The store also says where the sites are: those keys stay readable so no test reaches a real site.
    if (file == u"Tavo.ini"_s && damage != int(Damage::Absurd))
        bad += HostLines;
    TestProfile::WriteFile(path, bad);
    QVERIFY(h.settings.Read(AppTavo, SectionHosts, u"ITEM_US"_s).startsWith(u"http://127.0.0.1"_s));
    QVERIFY(h.settings.Read(AppTavo, SectionHosts, u"MAKER"_s).startsWith(u"http://127.0.0.1"_s));

    QVERIFY(h.window->Load());
    QCOMPARE(Unsound(h), QString());
    // Not taken for a first run.
    for (const QString& asked : h.prompts.Asked())
        QVERIFY2(!asked.contains(u"BROADBAND"_s), qPrintable(asked));

    // Rows that could not be read are named to the user, with the copy kept.
    const bool rowsOrNames = file == GroupFileName(0) || file == GroupNamesFileName || legacy;
    if (rowsOrNames && QFile::exists(Damaged(path))) {
        QTRY_VERIFY_WITH_TIMEOUT(!h.prompts.Asked().isEmpty(), 5000);
        QVERIFY(h.prompts.Asked().last().contains(QFileInfo(path).fileName() + u".damaged"_s));
        // Named once: the context's list of damaged files is spent.
        QVERIFY(h.ctx().damagedFiles.isEmpty());
    }

    // The closing save rewrites records and group file: whatever it replaced is kept as the damaged copy.
    h.window->close();
    const QByteArray now = TestProfile::ReadFile(path);
    if (now != bad && !(legacy && !QFile::exists(path))) {
        // A store whose every line parsed loses nothing when rewritten.
        if (!(ini && IniParses(bad)))
            QCOMPARE(TestProfile::ReadFile(Damaged(path)), bad);
    }
    if (QFile::exists(Damaged(path)))
        QCOMPARE(TestProfile::ReadFile(Damaged(path)), bad);
    if (legacy)
        QCOMPARE(TestProfile::ReadFile(QFile::exists(path) ? path : Damaged(path)), bad);

    // The next start reads sound files: the records were rewritten with the values in use.
    bool damaged = true;
    CheckOptions(ReadRecordFile(h.Data(OptionsFileName)), &damaged);
    QVERIFY(!damaged);
    CheckConfig(ReadRecordFile(h.Data(ConfigFileName)), 50, &damaged);
    QVERIFY(!damaged);
    CheckSound(ReadRecordFile(h.Data(SoundFileName)), &damaged);
    QVERIFY(!damaged);
    h.MakeWindow();
    QVERIFY(h.window->Load());
    QCOMPARE(Unsound(h), QString());
}

void TestDamaged::interruptedRemoval_data()
{
    QTest::addColumn<int>("stage"); // 0: prepared only; 1: journal written; 2: half the moves made
    QTest::addColumn<bool>("done");
    QTest::newRow("killed while preparing: the old set stands") << 0 << false;
    QTest::newRow("killed after the journal: the removal is finished") << 1 << true;
    QTest::newRow("killed half-way through the moves: the removal is finished") << 2 << true;
}

void TestDamaged::interruptedRemoval()
{
    QFETCH(int, stage);
    QFETCH(bool, done);
    Harness h;
    h.SeedSettings();
    // Groups 1 to 4 (3 has never been saved); group 2 is removed.
    const auto content = [](int n) { return QByteArray(" 11000000000") + QByteArray::number(n) + " \r\nItem\r\n"; };
    for (int n : {1, 2, 4})
        TestProfile::WriteFile(h.Data(GroupFileName(n)), content(n));
    const QStringList names = {u"One"_s, u"Two"_s, u"Three"_s, u"Four"_s};
    TestProfile::WriteFile(h.Data(GroupNamesFileName), PackGroupNames(names));
    AppContext& ctx = h.ctx();
    ctx.state.DataPath = h.profile.DataPath();
    ctx.state.MaxGroups = 50;

    // The removal made whole once for the new name file it prepares, then the files put back as a kill at each
    // stage would leave them.
    RenumberGroupFiles(ctx, 2);
    const QByteArray newNames = TestProfile::ReadFile(h.Data(GroupNamesFileName));
    // Put back what the completed removal changed, as far as the stage got.
    for (int n : {1, 2, 3, 4})
        QFile::remove(h.Data(GroupFileName(n)));
    for (int n : {1, 2, 4})
        TestProfile::WriteFile(h.Data(GroupFileName(n)), content(n));
    TestProfile::WriteFile(h.Data(GroupNamesFileName), PackGroupNames(names));
    // Prepared files: nothing moves into 2 (group 3 has no file), group 4's file moves into 3.
    QVERIFY(QFile::copy(h.Data(GroupFileName(4)), h.Data(GroupFileName(3) + u".next"_s)));
    TestProfile::WriteFile(h.Data(GroupNamesFileName + u".next"_s), newNames);
    if (stage >= 1)
        TestProfile::WriteFile(h.Data(u"Talvon_grp.tvd.renumber"_s), "2 4 01 N\r\n");
    if (stage >= 2) {
        // Group 2's file deleted (nothing moves into it) and group 3 given group 4's file.
        QFile::remove(h.Data(GroupFileName(2)));
        QFile::rename(h.Data(GroupFileName(3) + u".next"_s), h.Data(GroupFileName(3)));
    }

    QVERIFY(h.window->Load());
    const QStringList after = QDir(h.profile.DataPath()).entryList(QDir::Files, QDir::Name);
    QVERIFY2(std::none_of(after.cbegin(), after.cend(), [](const QString& f) { return f.endsWith(u".next"_s); }),
             qPrintable(after.join(u' ')));
    QVERIFY(!QFile::exists(h.Data(u"Talvon_grp.tvd.renumber"_s)));
    if (done) {
        QCOMPARE(ReadGroupNames(h.Data(GroupNamesFileName)), QStringList({u"One"_s, u"Three"_s, u"Four"_s}));
        QCOMPARE(TestProfile::ReadFile(h.Data(GroupFileName(1))), content(1));
        QVERIFY(!QFile::exists(h.Data(GroupFileName(2))));
        QCOMPARE(TestProfile::ReadFile(h.Data(GroupFileName(3))), content(4));
        QVERIFY(!QFile::exists(h.Data(GroupFileName(4))));
    } else {
        QCOMPARE(ReadGroupNames(h.Data(GroupNamesFileName)), names);
        for (int n : {1, 2, 4})
            QCOMPARE(TestProfile::ReadFile(h.Data(GroupFileName(n))), content(n));
        QVERIFY(!QFile::exists(h.Data(GroupFileName(3))));
    }
}

QTEST_MAIN(TestDamaged)
#include "tst_damaged.moc"

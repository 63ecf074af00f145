// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion of older versions' item files into group item files, and that the load runs it once.
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTest>

#include "auctionsite.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/groupstore.h"
#include "core/storage/legacy.h"
#include "core/storage/settings.h"
#include "harness.h"
#include "localsite.h"

using namespace Qt::StringLiterals;

namespace {

// An item as an older version stored it.
struct LegacyItem
{
    double number = 0;
    QByteArray title; // bytes as stored, blanks and code page included
    qint64 price = 0; // ten-thousandths
    qint16 bids = 0;
    double end = 0; // days since 30 December 1899, the fraction the time of day
    qint16 ticked = 0;
    QByteArray endState;
};

// One record: the packed fields, then filler up to 128 bytes that the reader must not take for data.
QByteArray Record(const LegacyItem& item, bool padded = true)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << item.number << static_cast<quint16>(item.title.size());
    out.writeRawData(item.title.constData(), static_cast<int>(item.title.size()));
    out << item.price << item.bids << item.end << item.ticked << static_cast<quint16>(item.endState.size());
    out.writeRawData(item.endState.constData(), static_cast<int>(item.endState.size()));
    if (padded)
        bytes.append(QByteArray(128 - bytes.size(), 'x'));
    return bytes;
}

double Serial(int days, int hour = 0, int minute = 0, int second = 0)
{
    return days + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// 15 December 2026 and 2 January 2027 as day numbers.
constexpr int Dec15 = 46371;
constexpr int Jan2 = 46389;

const LegacyItem Lamp{110000000001, "  Brass lamp  ", 125000, 3, Serial(Dec15, 18, 30), -1, {}};
const LegacyItem Chair{110000000002, "Caf\xe9 chair", 0, 0, Serial(Jan2), 0, "ENDED"};
const LegacyItem Zero{0, "Gone", 1234567, 12, 0, -1, {}};

const QByteArray Closing = QByteArray("\r\n").repeated(7);
const QByteArray LampLines = " 110000000001 \r\nBrass lamp\r\n 12.5 \r\n 3 \r\n12/15/2026 6:30:00 PM\r\nTrue\r\n\r\n";
const QByteArray ChairLines = " 110000000002 \r\nCaf\xc3\xa9 chair\r\n 0 \r\n 0 \r\n1/2/2027\r\nFalse\r\nENDED\r\n";
const QByteArray ZeroLines = " 0 \r\nGone\r\n 123.4567 \r\n 12 \r\n12/30/1899\r\nTrue\r\n\r\n";

// A profile with its data folder set, for calling the conversion without a load.
struct DataFolder : Harness
{
    DataFolder() { ctx().state.DataPath = profile.DataPath(); }
    void Put(const QString& name, const QByteArray& bytes) { TestProfile::WriteFile(Data(name), bytes); }
    QStringList Files() const { return QDir(profile.DataPath()).entryList(QDir::Files, QDir::Name); }
};

} // namespace

class TestLegacy : public QObject
{
    Q_OBJECT

private slots:
    void noFilesWritesNothing();
    void fileBecomesGroupFile_data();
    void fileBecomesGroupFile();
    void everyNumberUpTo99();
    void damagedFileDoesNotStopConversion_data();
    void damagedFileDoesNotStopConversion();
    void loadConvertsOncePerSettingsStore();
};

void TestLegacy::noFilesWritesNothing()
{
    DataFolder d;
    d.Put(u"GrpData0.bin"_s, LampLines + Closing);
    ConvertLegacyItems(d.ctx());
    QCOMPARE(d.Files(), QStringList{u"GrpData0.bin"_s});
    QCOMPARE(TestProfile::ReadFile(d.Data(u"GrpData0.bin"_s)), LampLines + Closing);
}

void TestLegacy::fileBecomesGroupFile_data()
{
    QTest::addColumn<QByteArray>("legacy");
    QTest::addColumn<QByteArray>("expected");

    // Blanks around a title go, a Windows-1252 title comes out in UTF-8, a midnight end has no time, the zero
    // date is written like any other, and an item numbered 0 is written like any other.
    QTest::newRow("three records") << Record(Lamp) + Record(Chair) + Record(Zero)
                                   << LampLines + ChairLines + ZeroLines + Closing;
    QTest::newRow("0 bytes") << QByteArray() << Closing;
    // The record count is the length divided by 128 rounded up: a last record cut short still counts.
    QTest::newRow("last record cut short") << Record(Chair) + Record(Lamp, false) << ChairLines + LampLines + Closing;
}

void TestLegacy::fileBecomesGroupFile()
{
    QFETCH(QByteArray, legacy);
    QFETCH(QByteArray, expected);
    DataFolder d;
    d.Put(u"Talvon_auc.tvd"_s, legacy);
    d.Put(u"GrpData0.bin"_s, "an older group file\r\n");

    ConvertLegacyItems(d.ctx());

    QCOMPARE(TestProfile::ReadFile(d.Data(u"GrpData0.bin"_s)), expected);
    QCOMPARE(d.Files(), QStringList{u"GrpData0.bin"_s});
}

void TestLegacy::everyNumberUpTo99()
{
    DataFolder d;
    d.Put(u"Talvon_auc.tvd"_s, Record(Lamp));
    d.Put(u"Talvon_auc2.tvd"_s, Record(Chair));
    d.Put(u"Talvon_auc99.tvd"_s, QByteArray());
    d.Put(u"Talvon_auc100.tvd"_s, Record(Lamp));

    ConvertLegacyItems(d.ctx());

    QCOMPARE(TestProfile::ReadFile(d.Data(u"GrpData0.bin"_s)), LampLines + Closing);
    QCOMPARE(TestProfile::ReadFile(d.Data(u"GrpData2.bin"_s)), ChairLines + Closing);
    QCOMPARE(TestProfile::ReadFile(d.Data(u"GrpData99.bin"_s)), Closing);
    // A gap is passed over; a number past 99 was never an item file.
    QCOMPARE(d.Files(),
             QStringList({u"GrpData0.bin"_s, u"GrpData2.bin"_s, u"GrpData99.bin"_s, u"Talvon_auc100.tvd"_s}));
}

void TestLegacy::damagedFileDoesNotStopConversion_data()
{
    QTest::addColumn<QByteArray>("broken");

    LegacyItem longTitle = Lamp;
    longTitle.title = QByteArray(120, 'a');
    QTest::newRow("title runs past its record") << Record(Chair) + Record(longTitle, false);

    LegacyItem noDate = Lamp;
    noDate.end = 1e10;
    QTest::newRow("end time is no date") << Record(Chair) + Record(noDate);
}

void TestLegacy::damagedFileDoesNotStopConversion()
{
    QFETCH(QByteArray, broken);
    DataFolder d;
    d.Put(u"Talvon_auc.tvd"_s, Record(Lamp));
    d.Put(u"Talvon_auc1.tvd"_s, broken);
    d.Put(u"GrpData1.bin"_s, ChairLines + Closing);
    d.Put(u"Talvon_auc2.tvd"_s, Record(Chair));

    ConvertLegacyItems(d.ctx());

    QCOMPARE(TestProfile::ReadFile(d.Data(u"GrpData0.bin"_s)), LampLines + Closing);
    // The damaged file gives what it can, is kept as found beside its name, and the numbers after it still
    // convert.
    QVERIFY(TestProfile::ReadFile(d.Data(u"GrpData1.bin"_s)).startsWith(ChairLines));
    QVERIFY(TestProfile::ReadFile(d.Data(u"GrpData1.bin"_s)).endsWith(Closing));
    QCOMPARE(TestProfile::ReadFile(d.Data(u"Talvon_auc1.tvd.damaged"_s)), broken);
    QCOMPARE(TestProfile::ReadFile(d.Data(u"GrpData2.bin"_s)), ChairLines + Closing);
    QCOMPARE(d.Files(),
             QStringList({u"GrpData0.bin"_s, u"GrpData1.bin"_s, u"GrpData2.bin"_s, u"Talvon_auc1.tvd.damaged"_s}));
}

void TestLegacy::loadConvertsOncePerSettingsStore()
{
    Harness h;
    auctionsite::AuctionSite site;
    QVERIFY(site.listen(0));
    PointHostsAt(h.settings, site);
    h.SeedSettings();
    // An installation from before the marker: the value is empty.
    h.settings.Write(AppKestrin, SectionDefinitions, u"FileVer"_s, QString());
    TestProfile::WriteFile(h.Data(u"Talvon_auc.tvd"_s), Record(Lamp) + Record(Zero) + Record(Chair));

    QVERIFY(h.window->Load());

    QCOMPARE(h.settings.Read(AppKestrin, SectionDefinitions, u"FileVer"_s), u"173"_s);
    QVERIFY(!QFile::exists(h.Data(u"Talvon_auc.tvd"_s)));
    // The converted default list shows at once; reading stops at the item numbered 0.
    const WatchListModel& list = *h.ctx().list;
    QCOMPARE(list.RowCount(), 1);
    QCOMPARE(list.Text(0, WatchListModel::Description), u"Brass lamp"_s);
    QVERIFY(list.Checked(0));

    // With the marker written, a later load leaves an item file of an older version alone.
    TestProfile::WriteFile(h.Data(u"Talvon_auc.tvd"_s), Record(Chair));
    LoadGroup(h.ctx());
    QVERIFY(QFile::exists(h.Data(u"Talvon_auc.tvd"_s)));
    QCOMPARE(list.RowCount(), 1);
    QCOMPARE(list.Text(0, WatchListModel::Description), u"Brass lamp"_s);
}

QTEST_MAIN(TestLegacy)
#include "tst_legacy.moc"

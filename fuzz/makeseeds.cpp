// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' starting corpora: pages from the local auction site's builders and records, group files
// and name files from the program's own writers, so each target starts from inputs its reader accepts.
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimeZone>

#include <cstdio>

#include "core/commands/csvtransfer.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupnames.h"
#include "core/storage/settings.h"
#include "pages.h"
#include "platform/regional.h"

using namespace auctionsite;
using namespace Qt::StringLiterals;

namespace {

// The output folder named on the command line; every Write builds its path under it, so main sets
// it before the first Write.
QString g_root;

// Creates the target's folder and writes one seed file there; a failed open or a short write ends
// the run with status 1, so a half-written corpus is never reported as done.
void Write(const QString& target, const QString& name, const QByteArray& bytes)
{
    // The result of mkpath is not checked; a folder that could not be made shows up as the open
    // failure below.
    QDir().mkpath(g_root + u'/' + target);
    QFile file(g_root + u'/' + target + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Targets that read their first byte as the locale get the text after a byte for US English and one for German.
void WriteText(const QString& target, const QString& name, const QString& text, bool localeByte)
{
    // Seeds are UTF-8, which PageFromBytes takes as UTF-8 when the bytes are valid.
    const QByteArray bytes = text.toUtf8();
    if (!localeByte) {
        Write(target, name, bytes);
        return;
    }
    // The prefix byte indexes FuzzLocales modulo its six entries: 0 picks English (United States)
    // and 2 picks German (Germany), so one text becomes the two files name-us and name-de.
    Write(target, name + QStringLiteral("-us"), QByteArray(1, '\0') + bytes);
    Write(target, name + QStringLiteral("-de"), QByteArray(1, '\2') + bytes);
}

// One record of an older version's item file, packed as that version wrote it.
QByteArray LegacyRecord(double number, const QByteArray& title, qint64 price, qint16 bids, double end, qint16 ticked,
                        const QByteArray& endState)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Little-endian byte order with doubles at full precision; each string is a 16-bit length
    // followed by its raw bytes.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << number << static_cast<quint16>(title.size());
    out.writeRawData(title.constData(), static_cast<int>(title.size()));
    out << price << bids << end << ticked << static_cast<quint16>(endState.size());
    out.writeRawData(endState.constData(), static_cast<int>(endState.size()));
    // Pads the record with blanks to RecordLength, so fuzz_legacyrecord, stepping through its
    // input by RecordLength, starts each step at a record's first byte.
    bytes.append(QByteArray(RecordLength - bytes.size(), ' '));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted; anything else prints the usage and
    // returns 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // Fixes the default locale, so any formatting in the builders and writers below that follows
    // the default locale does not depend on the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // A fixed start time keeps the generated auctions, and with them every seed, the same from run
    // to run.
    const QDateTime start(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    const QList<Auction> auctions = GenerateAuctions(7, 6, start);
    // Every page is built as it would be seen one hour after the start.
    const QDateTime later = start.addSecs(3600);

    // Item pages: both layouts, the fixture variations, a fixed-price item and an unknown number.
    QList<QPair<QString, QString>> pages;
    for (int i = 0; i < auctions.size(); ++i) {
        const Auction& a = auctions[i];
        // Odd indexes get the UK layout and even ones the US layout, so both layouts appear.
        const Layout layout = i % 2 ? Layout::Uk : Layout::Us;
        ItemPageOptions options;
        // Each index from 1 to 5 turns on exactly one variation and index 0 none; for example,
        // index 3 is a UK page without the currency symbol.
        options.lineBreakInTitle = i == 1;
        options.titleIsMarkup = i == 2;
        options.omitCurrencySymbol = i == 3;
        options.priceWithoutPoint = i == 4;
        options.bidCountAwayFromLink = i == 5;
        pages.append({QStringLiteral("item%1").arg(i), BuildItemPage(a, layout, later, options)});
    }
    // A copy of the first auction marked fixed price, built in the UK layout.
    Auction fixed = auctions.first();
    fixed.fixedPrice = true;
    pages.append({QStringLiteral("item-fixed"), BuildItemPage(fixed, Layout::Uk, later)});
    ItemPageOptions noEnd;
    noEnd.omitEndTime = true;
    pages.append({QStringLiteral("item-noend"), BuildItemPage(auctions.first(), Layout::Us, later, noEnd)});
    pages.append({QStringLiteral("invalid-us"), BuildInvalidItemPage(123456789012, Layout::Us)});
    pages.append({QStringLiteral("invalid-uk"), BuildInvalidItemPage(123456789012, Layout::Uk)});
    for (const auto& [name, page] : pages) {
        // These targets do not call TakeLocale, so they get the page as it is; a prefix byte would
        // only be read as page text.
        for (const char* target : {"fuzz_preparepage", "fuzz_itemtitle", "fuzz_itembids"})
            WriteText(QLatin1String(target), name, page, false);
        // These targets spend their first byte on the locale, so each page is written twice, once
        // per prefix.
        for (const char* target : {"fuzz_itemprice", "fuzz_itemendtime", "fuzz_itemmarkers"})
            WriteText(QLatin1String(target), name, page, true);
    }

    // The US seller page lists the first three auctions and the UK page lists all of them, so the
    // scan sees both a short listing and a full one.
    const QList<Auction> first3 = auctions.mid(0, 3);
    WriteText(QStringLiteral("fuzz_sellerpage"), QStringLiteral("seller-us"),
              BuildSellerPage(auctions.first().seller, first3, Layout::Us, later), false);
    WriteText(QStringLiteral("fuzz_sellerpage"), QStringLiteral("seller-uk"),
              BuildSellerPage(auctions.first().seller, auctions, Layout::Uk, later), false);
    WriteText(QStringLiteral("fuzz_sellerpage"), QStringLiteral("seller-unknown"),
              BuildUnknownSellerPage(QStringLiteral("nobody"), Layout::Us), false);

    WriteText(QStringLiteral("fuzz_referencetime"), QStringLiteral("london"), BuildTimePage(City::London, later), true);
    WriteText(QStringLiteral("fuzz_referencetime"), QStringLiteral("la"), BuildTimePage(City::LosAngeles, later), true);
    // The same London page again, built with its last argument false.
    WriteText(QStringLiteral("fuzz_referencetime"), QStringLiteral("nolocal"),
              BuildTimePage(City::London, later, false), true);

    // Two version pages whose announced versions differ only in their last part.
    WriteText(QStringLiteral("fuzz_versionpage"), QStringLiteral("175"), BuildVersionPage(QStringLiteral("1.7.5")),
              false);
    WriteText(QStringLiteral("fuzz_versionpage"), QStringLiteral("174"), BuildVersionPage(QStringLiteral("1.7.4")),
              false);

    // Numbers as the clipboard, the seller page and the files carry them.
    const QStringList numbers = {u"110000000001"_s, u" 12 34 56"_s, u"-1.5E3x"_s, u"&H7FFF"_s, u"&O777"_s,
                                 u"2.5D-2"_s,       u"+.5"_s,       u"1e308"_s,   u"\t\n42"_s};
    // One file per number, n0 to n8, with no prefix byte, because fuzz_leadingnumber reads every
    // byte as text.
    for (int i = 0; i < numbers.size(); ++i)
        WriteText(QStringLiteral("fuzz_leadingnumber"), QStringLiteral("n%1").arg(i), numbers[i], false);

    const QStringList amounts = {u"$1,234.50"_s, u"£7.25"_s, u"($12.00)"_s, u"-3.10"_s, u"1.234,50 €"_s,
                                 u"US $99.99"_s, u"0"_s};
    // The amounts and dates go out with both locale prefixes, so each is read both as US English
    // and as German.
    for (int i = 0; i < amounts.size(); ++i)
        WriteText(QStringLiteral("fuzz_currency"), QStringLiteral("a%1").arg(i), amounts[i], true);

    const QStringList dates = {u"15-Mar-07 18:30:00"_s, u"March 15, 2007 18:30:00"_s, u"2007-03-15 18:30:00"_s,
                               u"12/13/2026 6:30:00 PM"_s, u"13.12.2026 18:30:00"_s, u"12/13/2026"_s};
    for (int i = 0; i < dates.size(); ++i)
        WriteText(QStringLiteral("fuzz_datetime"), QStringLiteral("d%1").arg(i), dates[i], true);

    // The settings records with the values a first run writes.
    OptionsRecord options;
    // The options, config and sound values below are the ones this file gives as what a first run
    // writes.
    options.UpdateMinutes = 5;
    options.SnipeSeconds = 5;
    options.AlertMinutes = 15;
    options.BrowserPath = DefaultBrowserPath();
    options.SoundPath = QStringLiteral("/usr/share/talvon/alert.wav");
    options.ClipboardActive = true;
    ConfigRecord config;
    config.CheckUpdates = true;
    config.SyncAccuracy = 3000;
    config.ProgramSpeed = 5000;
    config.WindowWidth = 9000;
    SoundRecord sound;
    sound.SamplePath = QStringLiteral("/home/user/Café.wav");
    // leftJustified pads each packed record with NUL bytes up to RecordLength and, with truncation
    // off, leaves a longer record whole.
    Write(QStringLiteral("fuzz_settingsrecords"), QStringLiteral("options"),
          PackOptions(options).leftJustified(RecordLength, '\0'));
    Write(QStringLiteral("fuzz_settingsrecords"), QStringLiteral("config"),
          PackConfig(config).leftJustified(RecordLength, '\0'));
    Write(QStringLiteral("fuzz_settingsrecords"), QStringLiteral("sound"),
          PackSound(sound).leftJustified(RecordLength, '\0'));

    // A group file as the program writes it.
    ItemRecord lamp;
    lamp.ItemNumber = 110000000001;
    lamp.Title = QStringLiteral("Brass lamp");
    lamp.Price = 125000;
    lamp.Bids = 3;
    lamp.EndTime = QDateTime(QDate(2026, 12, 15), QTime(18, 30), Qt::UTC);
    lamp.Ticked = true;
    ItemRecord chair;
    chair.ItemNumber = 110000000002;
    chair.Title = QStringLiteral("Café chair");
    // The chair has no price or bids set, ZeroDate as its end and an ENDED state, so the file
    // carries both a live item and an ended one.
    chair.EndTime = ZeroDate();
    chair.EndState = QStringLiteral("ENDED");
    // Item blocks followed by the closing block, the same order the Save helper in fuzz_groupfile
    // writes.
    const QByteArray group = FormatItemBlock(lamp) + FormatItemBlock(chair) + ClosingBlock();
    // Prefix 0 selects US English in the target's TakeLocale.
    Write(QStringLiteral("fuzz_groupfile"), QStringLiteral("two-us"), QByteArray(1, '\0') + group);
    // Prefix 1 selects UK English; the replace puts the single byte 0xE9 into the title, which is
    // not valid UTF-8 on its own.
    Write(QStringLiteral("fuzz_groupfile"), QStringLiteral("latin1"),
          QByteArray(1, '\1') + FormatItemBlock(lamp).replace("Brass", "Caf\xe9") + ClosingBlock());

    // No prefix byte, because fuzz_groupnames writes its whole input to the scratch file.
    Write(QStringLiteral("fuzz_groupnames"), QStringLiteral("names"),
          PackGroupNames({QStringLiteral("Cameras"), QStringLiteral("Café"), QStringLiteral("Books and more")}));

    // Two records: the first has a title padded with blanks and ticked -1; the second has a raw
    // 0xE9 byte in its title, no price or bids, and an ENDED state.
    Write(QStringLiteral("fuzz_legacyrecord"), QStringLiteral("two"),
          LegacyRecord(110000000001, "  Brass lamp  ", 125000, 3, 46371.77, -1, {}) +
              LegacyRecord(110000000002, "Caf\xe9 chair", 0, 0, 46389, 0, "ENDED"));

    // The first byte chooses the size of the pieces the import reads.
    Write(QStringLiteral("fuzz_csv"), QStringLiteral("export"),
          QByteArray(1, '\7') + "\xEF\xBB\xBF" +
              CsvRecord({QStringLiteral("Number"), QStringLiteral("Title"), QStringLiteral("High bid")}) +
              CsvRecord(
                  {QStringLiteral("110000000001"), QStringLiteral("Lamp, \"brass\"\r\nold"), QStringLiteral("12.50")}) +
              CsvRecord({QStringLiteral("110000000002"), CsvText(QStringLiteral("=1+1")), QStringLiteral("3")}));
    // Prefix 0, then lines ended by LF, CR LF and a lone CR, a number in exponent form, a quoted
    // number followed by stray text, and a doubled quote.
    Write(QStringLiteral("fuzz_csv"), QStringLiteral("numbers"),
          QByteArray(1, '\0') + "110000000001\n1.97943E+11\r\n\"110000000003\"x,\"a\"\"b\"\r\rjunk\n");
    return 0;
}

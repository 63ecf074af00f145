// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

#include "platform/regional.h"

using namespace Qt::StringLiterals;

// Number, amount and date conversions under fixed locales.
class TestRegional : public QObject
{
    Q_OBJECT

private slots:
    // Tests change the default locale; init records it and cleanup restores it, so a failed
    // comparison cannot leave a locale behind for the next test.
    void init() { m_locale = QLocale(); }
    void cleanup() { QLocale::setDefault(m_locale); }

    void leadingNumber_data();
    void leadingNumber();
    void roundHalfEven_data();
    void roundHalfEven();
    void wholeNumberRanges_data();
    void wholeNumberRanges();
    void parseInt16_data();
    void parseInt16();

    void parseCurrency_data();
    void parseCurrency();
    void formatCurrency_data();
    void formatCurrency();
    void currencyRoundTrip_data();
    void currencyRoundTrip();
    void formatPlainAmount_data();
    void formatPlainAmount();
    void roundToCurrency();

    void parseDateTime_data();
    void parseDateTime();
    void generalDate_data();
    void generalDate();
    void timesSkippedByDaylightSaving_data();
    void timesSkippedByDaylightSaving();

private:
    // The default locale as it stood before the current test.
    QLocale m_locale;
};

void TestRegional::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // Blanks, tabs and line feeds are skipped even between digits, while a carriage return ends
    // the number; the first character that cannot continue it ends the reading, and text with
    // nothing readable gives 0.
    QTest::newRow("plain") << u"123"_s << 123.0;
    QTest::newRow("blanks between digits") << u"  12 345 67890 word"_s << 1234567890.0;
    QTest::newRow("tabs and line feeds skipped") << u"\t1\n2\t3"_s << 123.0;
    QTest::newRow("carriage return stops") << u"1\r2"_s << 1.0;
    QTest::newRow("word first") << u"word 123"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("only blanks") << u" \t\n"_s << 0.0;
    QTest::newRow("currency sign first") << u"$5"_s << 0.0;
    QTest::newRow("comma stops") << u"1,234"_s << 1.0;
    QTest::newRow("second point stops") << u"1.2.3"_s << 1.2;
    // &H and &O read hexadecimal and octal: &H1F is 16+15 = 31, &O17 is 8+7 = 15, and a digit
    // outside the base ends the number.
    QTest::newRow("hexadecimal") << u"&H1F"_s << 31.0;
    QTest::newRow("hexadecimal lower case, blanks") << u" &h 1f"_s << 31.0;
    QTest::newRow("hexadecimal stops at G") << u"&H1G"_s << 1.0;
    QTest::newRow("octal") << u"&O17"_s << 15.0;
    QTest::newRow("octal stops at 8") << u"&O18"_s << 1.0;
    // E or D starts an exponent; with no digits after it the exponent is ignored, so 12E reads as
    // 12.
    QTest::newRow("exponent E") << u"1.5E3"_s << 1500.0;
    QTest::newRow("exponent D") << u"1D2"_s << 100.0;
    QTest::newRow("negative exponent") << u"25e-1"_s << 2.5;
    QTest::newRow("exponent without digits") << u"12E"_s << 12.0;
    QTest::newRow("sign and leading point") << u"-.5"_s << -0.5;
    QTest::newRow("plus sign") << u"+7"_s << 7.0;
    QTest::newRow("blank after sign") << u"- 5"_s << -5.0;
    QTest::newRow("lone point") << u"."_s << 0.0;
    QTest::newRow("lone sign") << u"-"_s << 0.0;
    // A value too large for a double gives 0 rather than infinity.
    QTest::newRow("too large for a double") << u"1e400"_s << 0.0;
    // Twelve-digit item numbers exceed the 32-bit range but are exact in a double.
    QTest::newRow("item number in a file line") << u" 123456789012 "_s << 123456789012.0;
    QTest::newRow("price in a file line") << u" 12.5 "_s << 12.5;
}

void TestRegional::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double value = LeadingNumber(text);
    // Fails on infinity or NaN even where the row expects 0.
    QVERIFY(std::isfinite(value));
    QCOMPARE(value, expected);
}

void TestRegional::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    // Ties go to the even neighbour in both signs; anything off a tie rounds to the nearest whole
    // number.
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("-3.5") << -3.5 << -4.0;
    QTest::newRow("just below a half") << 2.4999 << 2.0;
    QTest::newRow("just above a half") << 2.5001 << 3.0;
    QTest::newRow("-1.2") << -1.2 << -1.0;
}

void TestRegional::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(RoundHalfEven(value), expected);
}

void TestRegional::wholeNumberRanges_data()
{
    // Values outside a type's range are failures; "wraps" would show as a value of the wrong sign.
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits16");
    QTest::addColumn<int>("expected16");
    QTest::addColumn<bool>("fits32");
    QTest::addColumn<qint64>("expected32");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding comes before the range check: 32767.4 rounds into range, but 32767.5 rounds up to
    // 32768, which only 32 bits hold.
    QTest::newRow("16-bit top, fraction below a half") << 32767.4 << true << 32767 << true << qint64(32767);
    QTest::newRow("16-bit top, half rounds up out of range") << 32767.5 << false << 0 << true << qint64(32768);
    QTest::newRow("32768") << 32768.0 << false << 0 << true << qint64(32768);
    QTest::newRow("16-bit bottom") << -32768.0 << true << -32768 << true << qint64(-32768);
    // -32768.5 ties to the even -32768, which still fits 16 bits, just as -2147483648.5 fits 32
    // bits below.
    QTest::newRow("16-bit bottom, half to even") << -32768.5 << true << -32768 << true << qint64(-32768);
    QTest::newRow("-32769") << -32769.0 << false << 0 << true << qint64(-32769);
    QTest::newRow("halves to even") << 2.5 << true << 2 << true << qint64(2);
    QTest::newRow("32-bit top") << 2147483647.0 << false << 0 << true << qint64(2147483647);
    QTest::newRow("2^31") << 2147483648.0 << false << 0 << false << qint64(0);
    QTest::newRow("32-bit bottom, half to even") << -2147483648.5 << false << 0 << true << qint64(-2147483648LL);
    QTest::newRow("below 32-bit bottom") << -2147483649.0 << false << 0 << false << qint64(0);
    // A twelve-digit auction number fits neither type.
    QTest::newRow("auction number") << 123456789012.0 << false << 0 << false << qint64(0);
    // Not a number and infinity fail both conversions rather than give a value.
    QTest::newRow("not a number") << nan << false << 0 << false << qint64(0);
    QTest::newRow("infinity") << inf << false << 0 << false << qint64(0);
}

void TestRegional::wholeNumberRanges()
{
    QFETCH(double, value);
    QFETCH(bool, fits16);
    QFETCH(int, expected16);
    QFETCH(bool, fits32);
    QFETCH(qint64, expected32);

    const auto v16 = ToInt16(value);
    QCOMPARE(v16.has_value(), fits16);
    if (fits16)
        QCOMPARE(int(*v16), expected16);
    const auto v32 = ToInt32(value);
    QCOMPARE(v32.has_value(), fits32);
    if (fits32)
        QCOMPARE(qint64(*v32), expected32);
}

void TestRegional::parseInt16_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("expected");

    // Blanks around the number are allowed, but any text after it fails the whole parse, unlike
    // LeadingNumber.
    QTest::newRow("bids cell") << u"12"_s << true << 12;
    QTest::newRow("blanks around") << u" 0 "_s << true << 0;
    QTest::newRow("half to even down") << u"12.5"_s << true << 12;
    QTest::newRow("half to even up") << u"13.5"_s << true << 14;
    QTest::newRow("negative") << u"-3"_s << true << -3;
    QTest::newRow("out of range") << u"40000"_s << false << 0;
    QTest::newRow("word") << u"abc"_s << false << 0;
    QTest::newRow("number then word") << u"12 bids"_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
}

void TestRegional::parseInt16()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, expected);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The locale is fixed to en_US so the point in the half cases reads as the decimal separator.
    const auto value = ParseInt16(text);
    QCOMPARE(value.has_value(), valid);
    if (valid)
        QCOMPARE(int(*value), expected);
}

void TestRegional::parseCurrency_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("siteSymbol");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("expected");

    // Amounts come back in ten-thousandths: $1,234.50 is 1234.5 × 10000 = 12345000, and $0.1234
    // keeps all four decimals as 1234.
    QTest::newRow("en_US grouped dollars") << u"en_US"_s << u"$1,234.50"_s << QString() << true << qint64(12345000);
    QTest::newRow("en_US plain number") << u"en_US"_s << u"12.5"_s << QString() << true << qint64(125000);
    QTest::newRow("en_US four decimals") << u"en_US"_s << u"$0.1234"_s << QString() << true << qint64(1234);
    QTest::newRow("en_US zero") << u"en_US"_s << u"0"_s << QString() << true << qint64(0);
    // A minus sign or brackets mark a negative amount.
    QTest::newRow("en_US minus sign") << u"en_US"_s << u"-$5.00"_s << QString() << true << qint64(-50000);
    QTest::newRow("en_US brackets") << u"en_US"_s << u"($5.00)"_s << QString() << true << qint64(-50000);
    QTest::newRow("en_US word") << u"en_US"_s << u"abc"_s << QString() << false << qint64(0);
    QTest::newRow("en_US empty") << u"en_US"_s << QString() << QString() << false << qint64(0);
    QTest::newRow("en_US symbol only") << u"en_US"_s << u"$"_s << QString() << false << qint64(0);
    QTest::newRow("en_US state text") << u"en_US"_s << u"> Awaiting update..."_s << QString() << false << qint64(0);
    // A symbol other than the locale's own is accepted only when it is passed as the site symbol.
    QTest::newRow("en_US pounds without site symbol") << u"en_US"_s << u"£7.25"_s << QString() << false << qint64(0);
    QTest::newRow("en_US pounds with site symbol") << u"en_US"_s << u"£7.25"_s << u"£"_s << true << qint64(72500);
    QTest::newRow("en_GB pounds") << u"en_GB"_s << u"£12.50"_s << QString() << true << qint64(125000);
    QTest::newRow("en_GB grouped") << u"en_GB"_s << u"£1,234.50"_s << QString() << true << qint64(12345000);
    QTest::newRow("en_GB word") << u"en_GB"_s << u"abc"_s << QString() << false << qint64(0);
    QTest::newRow("de_DE grouped euros") << u"de_DE"_s << u"1.234,50 €"_s << QString() << true << qint64(12345000);
    QTest::newRow("de_DE comma decimals") << u"de_DE"_s << u"12,5"_s << QString() << true << qint64(125000);
    // In de_DE, 12.5 still reads as twelve and a half, not as a grouped 125.
    QTest::newRow("de_DE plain point number") << u"de_DE"_s << u"12.5"_s << QString() << true << qint64(125000);
    QTest::newRow("de_DE word") << u"de_DE"_s << u"abc"_s << QString() << false << qint64(0);
    // A page price keeps the site's point and grouping whatever the user's locale.
    QTest::newRow("de_DE US page price") << u"de_DE"_s << u"$12.50"_s << u"$"_s << true << qint64(125000);
    QTest::newRow("de_DE US page price, grouped") << u"de_DE"_s << u"$1,234.50"_s << u"$"_s << true << qint64(12345000);
    QTest::newRow("en_GB US page price") << u"en_GB"_s << u"$99.00"_s << u"$"_s << true << qint64(990000);
}

void TestRegional::parseCurrency()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, siteSymbol);
    QFETCH(bool, valid);
    QFETCH(qint64, expected);
    QLocale::setDefault(QLocale(locale));

    const auto amount = ParseCurrency(text, siteSymbol);
    // Refused text gives no value at all rather than zero.
    QCOMPARE(amount.has_value(), valid);
    if (valid)
        QCOMPARE(*amount, expected);
}

void TestRegional::formatCurrency_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("expected");

    QTest::newRow("en_US") << u"en_US"_s << qint64(12345000) << u"$1,234.50"_s;
    QTest::newRow("en_GB") << u"en_GB"_s << qint64(125000) << u"£12.50"_s;
    // German puts a no-break space, U+00A0, between the amount and the euro sign.
    QTest::newRow("de_DE") << u"de_DE"_s << qint64(12345000) << u"1.234,50\u00A0€"_s;
}

void TestRegional::formatCurrency()
{
    QFETCH(QString, locale);
    QFETCH(qint64, amount);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FormatCurrency(amount), expected);
}

void TestRegional::currencyRoundTrip_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("amount");

    const QStringList locales = {u"en_US"_s, u"en_GB"_s, u"de_DE"_s, u"fr_FR"_s};
    // 4 locales by 5 amounts give 20 rows, each named by locale and amount; the largest amount is
    // 123456789 in currency units.
    const QList<qint64> amounts = {0, 125000, 12345000, -50000, 1234567890000};
    for (const QString& locale : locales) {
        for (qint64 amount : amounts)
            QTest::addRow("%s %lld", qPrintable(locale), amount) << locale << amount;
    }
}

void TestRegional::currencyRoundTrip()
{
    // What the "High bid" cell shows must read back as the same amount (sort, total and save read it).
    QFETCH(QString, locale);
    QFETCH(qint64, amount);
    QLocale::setDefault(QLocale(locale));
    const QString text = FormatCurrency(amount);
    // The locale's own output must parse with no site symbol given.
    QCOMPARE(ParseCurrency(text), std::optional<Money>(amount));
}

void TestRegional::formatPlainAmount_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("expected");

    // Trailing zeros are dropped and nothing is grouped: 125000 ten-thousandths is 12.5, and 10000
    // is 1.
    QTest::newRow("12.5") << qint64(125000) << u"12.5"_s;
    QTest::newRow("zero") << qint64(0) << u"0"_s;
    QTest::newRow("whole") << qint64(10000) << u"1"_s;
    QTest::newRow("four decimals") << qint64(12345) << u"1.2345"_s;
    QTest::newRow("smallest unit") << qint64(1) << u"0.0001"_s;
    QTest::newRow("negative") << qint64(-125000) << u"-12.5"_s;
    QTest::newRow("large, no grouping") << qint64(12345670000) << u"1234567"_s;
}

void TestRegional::formatPlainAmount()
{
    QFETCH(qint64, amount);
    QFETCH(QString, expected);
    // The file form never follows the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(FormatPlainAmount(amount), expected);
}

void TestRegional::roundToCurrency()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Rounds to the locale's currency decimals, two for en_US: 12345 is 1.2345, which becomes
    // 1.23, or 12300; 125000 is 12.50, already whole cents.
    QCOMPARE(RoundToCurrency(12345), Money(12300));
    QCOMPARE(RoundToCurrency(125000), Money(125000));
}

void TestRegional::parseDateTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: the text does not read as a date

    // Expected values are UTC date-times holding the wall-clock reading as written.
    auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    const QDateTime none;

    // The page form, day-Mon-yy, reads the same in any locale and allows a one-digit day.
    QTest::newRow("page form, en_US") << u"en_US"_s << u"15-Mar-07 18:30:00"_s << at(2007, 3, 15, 18, 30);
    QTest::newRow("page form, de_DE") << u"de_DE"_s << u"15-Mar-07 18:30:00"_s << at(2007, 3, 15, 18, 30);
    QTest::newRow("page form, single-digit day") << u"en_GB"_s << u"5-Dec-26 09:05:01"_s << at(2026, 12, 5, 9, 5, 1);
    // Two-digit years 00 to 29 fall in the 2000s and 30 to 99 in the 1900s.
    QTest::newRow("page form, year 00") << u"en_US"_s << u"01-Jan-00 00:00:01"_s << at(2000, 1, 1, 0, 0, 1);
    QTest::newRow("page form, year 29") << u"en_US"_s << u"31-Dec-29 23:59:59"_s << at(2029, 12, 31, 23, 59, 59);
    QTest::newRow("page form, year 30") << u"en_US"_s << u"01-Jan-30 00:00:00"_s << at(1930, 1, 1);
    QTest::newRow("page form, year 99") << u"en_US"_s << u"31-Dec-99 12:00:00"_s << at(1999, 12, 31, 12);
    // The reference-time form, with an English month name, reads under de_DE as well.
    QTest::newRow("reference time") << u"en_GB"_s << u"December 13, 2026 00:30:11"_s << at(2026, 12, 13, 0, 30, 11);
    QTest::newRow("reference time, de_DE")
        << u"de_DE"_s << u"December 13, 2026 00:30:11"_s << at(2026, 12, 13, 0, 30, 11);
    QTest::newRow("ISO") << u"en_US"_s << u"2026-12-13 18:30:00"_s << at(2026, 12, 13, 18, 30);

    // The general form follows the locale's date order and clock: month first with AM/PM in en_US,
    // day first in en_GB and de_DE; the time part is optional.
    QTest::newRow("general, en_US") << u"en_US"_s << u"12/13/2026 6:30:05 PM"_s << at(2026, 12, 13, 18, 30, 5);
    QTest::newRow("general date only, en_US") << u"en_US"_s << u"12/13/2026"_s << at(2026, 12, 13);
    QTest::newRow("general two-digit year, en_US")
        << u"en_US"_s << u"12/13/26 6:30:05 PM"_s << at(2026, 12, 13, 18, 30, 5);
    QTest::newRow("general, en_GB") << u"en_GB"_s << u"13/12/2026 18:30:05"_s << at(2026, 12, 13, 18, 30, 5);
    QTest::newRow("general date only, en_GB") << u"en_GB"_s << u"13/12/2026"_s << at(2026, 12, 13);
    QTest::newRow("general two-digit year, en_GB")
        << u"en_GB"_s << u"13/12/26 18:30:05"_s << at(2026, 12, 13, 18, 30, 5);
    QTest::newRow("general, de_DE") << u"de_DE"_s << u"13.12.2026 18:30:05"_s << at(2026, 12, 13, 18, 30, 5);
    QTest::newRow("general date only, de_DE") << u"de_DE"_s << u"13.12.2026"_s << at(2026, 12, 13);
    QTest::newRow("general two-digit year 26, de_DE")
        << u"de_DE"_s << u"13.12.26 18:30:05"_s << at(2026, 12, 13, 18, 30, 5);
    // Two-digit years in the general form split the same way here: 26 gives 2026 and 45 gives
    // 1945.
    QTest::newRow("general two-digit year 45, de_DE") << u"de_DE"_s << u"13.12.45"_s << at(1945, 12, 13);

    QTest::newRow("empty") << u"en_US"_s << QString() << none;
    QTest::newRow("word") << u"en_US"_s << u"abc"_s << none;
    QTest::newRow("awaiting text") << u"en_US"_s << u"> Awaiting update..."_s << none;
    QTest::newRow("ended text") << u"en_US"_s << u"ENDED"_s << none;
    // A day that does not exist gives no value, as does text that is not a date.
    QTest::newRow("no such day") << u"en_US"_s << u"32-Mar-07 10:00:00"_s << none;
    // en_US reads 13/12/2026 month first, and there is no thirteenth month.
    QTest::newRow("day-first text in en_US") << u"en_US"_s << u"13/12/2026 18:30:05"_s << none;
}

void TestRegional::parseDateTime()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QLocale::setDefault(QLocale(locale));

    const auto value = ParseDateTime(text);
    QCOMPARE(value.has_value(), expected.isValid());
    if (value)
        QCOMPARE(*value, expected);
}

void TestRegional::generalDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    const QDateTime evening(QDate(2026, 12, 13), QTime(18, 30, 5), Qt::UTC);
    const QDateTime midnight(QDate(2026, 12, 13), QTime(0, 0), Qt::UTC);
    const QDateTime leapDay(QDate(2028, 2, 29), QTime(0, 0, 1), Qt::UTC);
    QTest::newRow("en_US with time") << u"en_US"_s << evening << u"12/13/2026 6:30:05 PM"_s;
    // At exactly midnight the time part is left out; one second later it is shown, as 12:00:01 AM
    // in en_US.
    QTest::newRow("en_US midnight") << u"en_US"_s << midnight << u"12/13/2026"_s;
    QTest::newRow("en_US one second past midnight") << u"en_US"_s << leapDay << u"2/29/2028 12:00:01 AM"_s;
    // ZeroDate formats as 30 December 1899, in each locale's order.
    QTest::newRow("en_US zero date") << u"en_US"_s << ZeroDate() << u"12/30/1899"_s;
    QTest::newRow("en_GB with time") << u"en_GB"_s << evening << u"13/12/2026 18:30:05"_s;
    QTest::newRow("en_GB midnight") << u"en_GB"_s << midnight << u"13/12/2026"_s;
    QTest::newRow("en_GB zero date") << u"en_GB"_s << ZeroDate() << u"30/12/1899"_s;
    QTest::newRow("de_DE with time") << u"de_DE"_s << evening << u"13.12.2026 18:30:05"_s;
    QTest::newRow("de_DE midnight") << u"de_DE"_s << midnight << u"13.12.2026"_s;
    QTest::newRow("de_DE one second past midnight") << u"de_DE"_s << leapDay << u"29.02.2028 00:00:01"_s;
    QTest::newRow("de_DE zero date") << u"de_DE"_s << ZeroDate() << u"30.12.1899"_s;
}

void TestRegional::generalDate()
{
    // The group file writes end times in this form and must read them back unchanged.
    QFETCH(QString, locale);
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));

    const QString text = FormatGeneralDate(value);
    QCOMPARE(text, expected);
    const auto back = ParseDateTime(text);
    QCOMPARE(back.value_or(QDateTime()), value);
    // QCOMPARE returns on failure, so *back is reached only once back has matched value.
    QCOMPARE(IsZeroDate(*back), IsZeroDate(value));
}

void TestRegional::timesSkippedByDaylightSaving_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    // Both are readings that fall in the hour each zone skips when clocks go forward; the expected
    // UTC values keep the reading unchanged.
    const QDateTime berlin(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
    const QDateTime losAngeles(QDate(2026, 3, 8), QTime(2, 30, 15), Qt::UTC);
    QTest::newRow("page form, Berlin") << QByteArray("Europe/Berlin") << u"en_GB"_s << u"29-Mar-26 02:30:00"_s
                                       << berlin;
    QTest::newRow("general date, Berlin")
        << QByteArray("Europe/Berlin") << u"de_DE"_s << u"29.03.2026 02:30:00"_s << berlin;
    QTest::newRow("ISO, Berlin") << QByteArray("Europe/Berlin") << u"de_DE"_s << u"2026-03-29T02:30:00"_s << berlin;
    QTest::newRow("general date, Los Angeles")
        << QByteArray("America/Los_Angeles") << u"en_US"_s << u"3/8/2026 2:30:15 AM"_s << losAngeles;
    QTest::newRow("reference time, Los Angeles")
        << QByteArray("America/Los_Angeles") << u"en_US"_s << u"March 8, 2026 02:30:15"_s << losAngeles;
}

void TestRegional::timesSkippedByDaylightSaving()
{
    // End times are wall-clock readings; an hour the user's zone skips must still read as written, or the
    // row's countdown and the alert check stop at it.
    QFETCH(QByteArray, zone);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    // Whether TZ was set at all is saved along with its value, so it can be put back exactly.
    const QByteArray oldZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // Parsing and formatting below run under this zone.
    qputenv("TZ", zone);
    QLocale::setDefault(QLocale(locale));

    const auto value = ParseDateTime(text);
    // The expected value is also formatted and read back, to show that the written form survives
    // the skipped hour.
    const QString written = FormatGeneralDate(expected);
    const auto back = ParseDateTime(written);

    // TZ is restored before any comparison, since a failing QCOMPARE returns and would otherwise
    // leave the zone set for later tests.
    if (hadZone)
        qputenv("TZ", oldZone);
    else
        qunsetenv("TZ");
    QCOMPARE(value.value_or(QDateTime()), expected);
    QCOMPARE(back.value_or(QDateTime()), expected);
}

QTEST_GUILESS_MAIN(TestRegional)
#include "tst_regional.moc"

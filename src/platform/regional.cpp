// SPDX-License-Identifier: GPL-3.0-or-later
#include "regional.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Only a blank, a tab and a line feed are passed over inside a number; a carriage return or any
// other character ends it.
bool IsSkippedBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Reads the digits after "&H" or "&O", passing over blanks, and stops at the first character that
// is not a digit of the radix; "&H1F" gives 1*16+15 = 31, and a text with no digits gives 0.
double ReadRadixNumber(QStringView text, qsizetype from, int radix)
{
    double value = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsSkippedBlank(c))
            continue;
        // A digit at or above the radix also ends the number, so "&O78" reads as 7.
        const int digit = c.isDigit() ? c.digitValue()
                          : (radix == 16 && c.toUpper() >= u'A' && c.toUpper() <= u'F')
                              ? c.toUpper().unicode() - u'A' + 10
                              : -1;
        if (digit < 0 || digit >= radix)
            break;
        value = value * radix + digit;
    }
    // Enough hexadecimal digits overflow the double to infinity, which reads as 0 to match
    // LeadingNumber's rule for numbers too large.
    return std::isfinite(value) ? value : 0;
}

// Drops every kind of blank, no-break ones included, so amounts and symbols compare alike however
// a locale spaces them.
QString StripBlanks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace() && c != QChar(0x00A0) && c != QChar(0x202F))
            out.append(c);
    }
    return out;
}

// A short format with a two-digit year such as "M/d/yy" becomes "M/d/yyyy"; a format that already
// has "yyyy" is left as it is.
QString DateFormatWithFourDigitYear(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(u"yyyy"))
        format.replace(u"yy"_s, u"yyyy"_s);
    return format;
}

// Two-digit years are accepted in every locale, also where the short date already has four digits.
QString DateFormatWithTwoDigitYear(const QLocale& locale)
{
    // Built from the four-digit form, so "dd.MM.yyyy" gives "dd.MM.yy" even where the locale's own
    // short date never uses two digits.
    QString format = DateFormatWithFourDigitYear(locale);
    format.replace(u"yyyy"_s, u"yy"_s);
    return format;
}

QString TimeFormatWithSeconds(const QLocale& locale)
{
    // A short time without seconds gets them after the minutes: "h:mm AP" becomes "h:mm:ss AP".
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(u"ss"))
        format.replace(u"mm"_s, u"mm:ss"_s);
    return format;
}

// A date-and-time form: the date format, then the time format (none for a date alone) after a separator.
struct DateTimeFormat
{
    QString date;
    QString time;
    // 'T' for the ISO form with a time, a blank for all others.
    QChar separator = u' ';
};

// Date and time are read apart and joined without a zone: end times are wall-clock readings, and reading
// them as local time would refuse the hour that daylight saving skips.
std::optional<QDateTime> TryFormats(const QString& text, const QList<DateTimeFormat>& formats, const QLocale& locale)
{
    // Formats are tried in list order and the first that gives a valid date (and time, when it has
    // one) wins, so for a text more than one format reads, the order of the list decides.
    for (const DateTimeFormat& format : formats) {
        QString datePart = text;
        QString timePart;
        if (!format.time.isEmpty()) {
            // The date part holds as many separators as its format.
            const qsizetype inDate = format.date.count(format.separator);
            // Worked example: "MMM d, yyyy" holds two blanks, so the loop stops at the third blank
            // of "Mar 5, 2007 10:00:00", giving "Mar 5, 2007" and "10:00:00"; a text with too few
            // separators skips the format.
            qsizetype at = -1;
            for (qsizetype k = 0; k <= inDate; ++k) {
                at = text.indexOf(format.separator, at + 1);
                if (at < 0)
                    break;
            }
            if (at < 0)
                continue;
            datePart = text.left(at);
            timePart = text.mid(at + 1);
        }
        // The locale's parser must match the whole part, so leftover text makes this format fail
        // and the next one is tried.
        QDate date = locale.toDate(datePart, format.date);
        if (!date.isValid())
            continue;
        QTime time(0, 0);
        if (!format.time.isEmpty()) {
            time = locale.toTime(timePart, format.time);
            if (!time.isValid())
                continue;
        }
        // Qt reads two-digit years as 19xx; the system's rule puts 00-29 in this century.
        const bool twoDigitYear = !format.date.contains(u"yyyy") && format.date.contains(u"yy");
        // "15-Mar-07" comes back from Qt as 1907 and becomes 2007; "15-Mar-85" stays 1985.
        if (twoDigitYear && date.year() < 1930)
            date = date.addYears(100);
        // UTC tags the reading as a plain wall-clock value that later conversions leave unchanged.
        return QDateTime(date, time, Qt::UTC);
    }
    return std::nullopt;
}

} // namespace

double LeadingNumber(QStringView text)
{
    qsizetype i = 0;
    auto skip = [&] {
        while (i < text.size() && IsSkippedBlank(text[i]))
            ++i;
    };
    skip();
    // "&H" and "&O" count only at the start (after blanks) and need a character after the
    // ampersand.
    if (i + 1 < text.size() && text[i] == u'&') {
        const QChar kind = text[i + 1].toUpper();
        if (kind == u'H')
            return ReadRadixNumber(text, i + 2, 16);
        if (kind == u'O')
            return ReadRadixNumber(text, i + 2, 8);
    }

    // Collects a plain C-style number for strtod with the blanks removed: "- 1 2.5x" becomes
    // "-12.5", which gives -12.5.
    QByteArray number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        number.append(static_cast<char>(text[i].unicode()));
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsSkippedBlank(c))
            continue;
        if (c >= u'0' && c <= u'9') {
            digits = true;
            number.append(static_cast<char>(c.unicode()));
        } else if (c == u'.' && !point) {
            point = true;
            number.append('.');
        } else {
            break;
        }
    }
    // A sign or a point without digits, such as "+" or ".", gives 0.
    if (!digits)
        return 0;

    // The exponent is kept only when digits follow it: "1.5D3" gives 1500, while "2E" and "1E+"
    // give 2 and 1.
    if (i < text.size() && (text[i].toUpper() == u'E' || text[i].toUpper() == u'D')) {
        QByteArray exponent("e");
        qsizetype j = i + 1;
        while (j < text.size() && IsSkippedBlank(text[j]))
            ++j;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent.append(static_cast<char>(text[j++].unicode()));
        bool expDigits = false;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (IsSkippedBlank(c))
                continue;
            if (c < u'0' || c > u'9')
                break;
            expDigits = true;
            exponent.append(static_cast<char>(c.unicode()));
        }
        if (expDigits)
            number.append(exponent);
    }

    // A huge exponent makes strtod return infinity, which becomes 0 as for the radix forms.
    const double value = std::strtod(number.constData(), nullptr);
    return std::isfinite(value) ? value : 0;
}

QString NumberText(double number)
{
    // Fixed notation with no decimals: no exponent, no grouping, and a fraction is rounded away.
    return QString::number(number, 'f', 0);
}

double RoundHalfEven(double value)
{
    // The default floating-point rounding mode rounds halves to even.
    return std::nearbyint(value);
}

std::optional<qint16> ToInt16(double value)
{
    // The range is checked after rounding: 32767.4 gives 32767, 32767.5 rounds to 32768 and gives
    // no value, and -32768.5 rounds to the even -32768 and is kept.
    const double rounded = RoundHalfEven(value);
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

std::optional<qint32> ToInt32(double value)
{
    // NaN and infinities fail the finite check rather than converting.
    const double rounded = RoundHalfEven(value);
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<qint32>::min() ||
        rounded > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

std::optional<double> ParseNumber(QStringView text)
{
    // The C locale is tried first, so a text both locales accept reads the C way; the user's
    // locale is only the fallback.
    const QString trimmed = text.trimmed().toString();
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok) {
        // The user's own number format is accepted as well.
        const double local = QLocale().toDouble(trimmed, &ok);
        if (!ok)
            return std::nullopt;
        return local;
    }
    return value;
}

std::optional<qint16> ParseInt16(QStringView text)
{
    const auto value = ParseNumber(text);
    if (!value)
        return std::nullopt;
    // A number outside the 16-bit range gives no value, as ToInt16 decides.
    return ToInt16(*value);
}

Money MoneyFromDouble(double value)
{
    // 12.345 becomes 123450 ten-thousandths; llround rounds a half away from zero.
    return static_cast<Money>(std::llround(value * MoneyUnit));
}

double MoneyToDouble(Money amount)
{
    return static_cast<double>(amount) / MoneyUnit;
}

namespace {

// Like the locale set with QLocale::setDefault, a setting of the whole process.
QString& DisplaySymbol()
{
    // A function-local static, so it exists before its first use whatever the order of static
    // initialisation.
    static QString symbol;
    return symbol;
}

// Every symbol amounts were shown in during this run: cells written before a change of site still read.
QStringList& ShownSymbols()
{
    // SetDisplayCurrency appends to this list, and nothing here removes an entry, so it holds
    // every symbol set so far in the run.
    static QStringList symbols;
    return symbols;
}

} // namespace

std::optional<Money> ParseCurrency(QStringView text, QStringView siteSymbol)
{
    // The user's locale as currently set by default.
    const QLocale locale;
    QString s = StripBlanks(text);
    bool negative = false;
    // Parentheses are taken off after the blanks are gone, so "( $5 )" is also read as negative.
    if (s.startsWith(u'(') && s.endsWith(u')')) {
        negative = true;
        s = s.mid(1, s.size() - 2);
    }
    // Each known symbol is removed wherever it stands: the locale's, the site's, then every
    // display symbol used in this run; "1.234,50 €" in a German locale leaves "1.234,50".
    const QString localSymbol = StripBlanks(locale.currencySymbol());
    if (!localSymbol.isEmpty())
        s.replace(localSymbol, QString());
    if (!siteSymbol.isEmpty())
        s.replace(siteSymbol.toString(), QString());
    for (const QString& shown : std::as_const(ShownSymbols()))
        s.replace(shown, QString());
    // A minus at either end flips the sign, so "(-5)" reads as +5; only one minus is removed, and
    // a second one fails the character check below.
    if (s.startsWith(u'-') || s.endsWith(u'-')) {
        negative = !negative;
        s.remove(s.startsWith(u'-') ? 0 : s.size() - 1, 1);
    }
    if (s.isEmpty())
        return std::nullopt;
    // Only digits, the locale's group separator and its decimal point may remain; any leftover
    // letter, unknown symbol or extra sign refuses the text.
    for (QChar c : std::as_const(s)) {
        if (!c.isDigit() && c != locale.groupSeparator().front() && c != locale.decimalPoint().front())
            return std::nullopt;
    }
    bool ok = false;
    double value = locale.toDouble(s, &ok);
    if (!ok) {
        // Without grouping the locale may refuse a lone point it takes for a group separator.
        value = QLocale::c().toDouble(s, &ok);
        if (!ok)
            return std::nullopt;
    }
    // The limit keeps value * MoneyUnit within Money's range before it is rounded.
    const double limit = static_cast<double>(std::numeric_limits<Money>::max()) / MoneyUnit;
    if (!std::isfinite(value) || std::fabs(value) >= limit)
        return std::nullopt;
    const Money amount = MoneyFromDouble(value);
    // The sign is applied after conversion, so an amount and its negation round alike.
    return negative ? -amount : amount;
}

void SetDisplayCurrency(const QString& symbol)
{
    // An empty symbol returns to the locale's own currency and is not recorded; the recorded form
    // is stripped of blanks to match ParseCurrency's stripped text.
    DisplaySymbol() = symbol;
    const QString stripped = StripBlanks(symbol);
    if (!stripped.isEmpty() && !ShownSymbols().contains(stripped))
        ShownSymbols().append(stripped);
}

QString DisplayCurrency()
{
    return DisplaySymbol();
}

QString FormatCurrency(Money amount)
{
    // Without a display symbol the locale chooses the decimals; with one, two are always written.
    if (DisplaySymbol().isEmpty())
        return QLocale().toCurrencyString(MoneyToDouble(amount));
    return QLocale().toCurrencyString(MoneyToDouble(amount), DisplaySymbol(), 2);
}

Money RoundToCurrency(Money amount)
{
    // With a display format of two decimals, 123456 (12.3456) is written "$12.35" and read back as
    // 123500; if the written text cannot be read, the amount is returned unchanged.
    return ParseCurrency(FormatCurrency(amount)).value_or(amount);
}

QString FormatPlainAmount(Money amount)
{
    const bool negative = amount < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative Money is negated
    // without overflow.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(amount) : static_cast<quint64>(amount);
    QString text = QString::number(magnitude / MoneyUnit);
    quint64 fraction = magnitude % MoneyUnit;
    if (fraction != 0) {
        // The fraction is padded to four digits before its trailing zeros go: 125000 gives "12.5",
        // and 120050 gives "12.005".
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

QDateTime ZeroDate()
{
    // Tagged UTC like every parsed value, so a parsed zero date compares equal.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

bool IsZeroDate(const QDateTime& value)
{
    // QDateTime equality compares instants; the parsers here all return UTC values, so a parsed
    // zero date matches.
    return value == ZeroDate();
}

namespace {

// Declared ahead so the cached entry point can come first.
std::optional<QDateTime> ParseDateTimeUncached(const QString& text);

} // namespace

std::optional<QDateTime> ParseDateTime(QStringView input)
{
    // simplified collapses inner runs of blanks, so "15-Mar-07   10:00:00" still fits the
    // one-separator formats and differently spaced texts share one cache entry.
    const QString text = input.trimmed().toString().simplified();
    if (text.isEmpty())
        return std::nullopt;
    // The tick reads every row's end time again and again; the texts rarely change, and trying the formats
    // is the costly part. The cache belongs to one locale and is bounded.
    struct Cache
    {
        QString localeName;
        QHash<QString, std::optional<QDateTime>> values;
    };
    // One cache per thread, so no locking is needed.
    static thread_local Cache cache;
    const QString localeName = QLocale().name();
    // The whole cache is dropped when the default locale changes, since results depend on it, and
    // when it passes 1024 entries; failed readings are cached too.
    if (cache.localeName != localeName || cache.values.size() > 1024) {
        cache.values.clear();
        cache.localeName = localeName;
    }
    const auto found = cache.values.constFind(text);
    if (found != cache.values.cend())
        return *found;
    const auto value = ParseDateTimeUncached(text);
    cache.values.insert(text, value);
    return value;
}

namespace {

std::optional<QDateTime> ParseDateTimeUncached(const QString& text)
{
    // The English forms are tried first, so texts in them read the same under every locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString hms = u"hh:mm:ss"_s;
    // Built on the first call only; the last three entries give ISO dates with a blank, with a
    // 'T', and without a time.
    static const QList<DateTimeFormat> englishFormats = {
        {u"dd-MMM-yy"_s, hms},   {u"d-MMM-yy"_s, hms},         {u"dd-MMM-yyyy"_s, hms},  {u"d-MMM-yyyy"_s, hms},
        {u"dd-MMM-yy"_s, {}},    {u"dd-MMM-yyyy"_s, {}},       {u"MMMM d, yyyy"_s, hms}, {u"MMMM d yyyy"_s, hms},
        {u"MMM d, yyyy"_s, hms}, {u"MMM d yyyy"_s, hms},       {u"d MMMM yyyy"_s, hms},  {u"d MMM yyyy"_s, hms},
        {u"yyyy-MM-dd"_s, hms},  {u"yyyy-MM-dd"_s, hms, u'T'}, {u"yyyy-MM-dd"_s, {}}};
    if (auto value = TryFormats(text, englishFormats, english))
        return value;

    const QLocale locale;
    // Four-digit year before two, and for each the time with seconds, then the short time, then
    // the date alone.
    const QString date4 = DateFormatWithFourDigitYear(locale);
    const QString date2 = DateFormatWithTwoDigitYear(locale);
    const QString time = TimeFormatWithSeconds(locale);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    QList<DateTimeFormat> formats = {{date4, time}, {date4, shortTime}, {date4, {}}};
    if (date2 != date4)
        formats << DateTimeFormat{date2, time} << DateTimeFormat{date2, shortTime} << DateTimeFormat{date2, {}};
    // Localised month names ("15-Mär-07") and the locale's own formats.
    formats << DateTimeFormat{u"dd-MMM-yy"_s, hms} << DateTimeFormat{u"dd-MMM-yyyy"_s, hms};
    return TryFormats(text, formats, locale);
}

} // namespace

namespace {

// Two-digit years are read as everywhere else: 00-29 in this century, 30-99 in the last.
int FullYear(const QString& digits)
{
    // Only one- and two-digit texts are expanded: "07" gives 2007, "85" gives 1985, "2007" stays
    // 2007.
    const int year = digits.toInt();
    if (digits.size() > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

QString WithoutTrailingPoint(QString text)
{
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// A month's name, long or short, in English or the locale's language; names are compared without case and
// without an abbreviation's point ("Dez.").
std::optional<int> MonthFromName(const QString& word, const QLocale& locale)
{
    const QString wanted = WithoutTrailingPoint(word.toLower());
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // English is tried before the locale, and the first match wins; each month is checked in long
    // and short form, both as used in a date and as standalone.
    for (const QLocale* names : {&english, &locale}) {
        for (int month = 1; month <= 12; ++month) {
            for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat}) {
                const QString forms[] = {names->monthName(month, format), names->standaloneMonthName(month, format)};
                for (const QString& form : forms) {
                    if (!form.isEmpty() && WithoutTrailingPoint(form.toLower()) == wanted)
                        return month;
                }
            }
        }
    }
    return std::nullopt;
}

// The order of day, month and year in the locale's short date: "dmy", "mdy" or "ymd".
QString DateOrder(const QLocale& locale)
{
    QString order;
    // "dd.MM.yy" gives "dmy", "M/d/yy" gives "mdy", "yyyy-MM-dd" gives "ymd"; other letters are
    // ignored, and a format lacking one of the three falls back to "mdy".
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        const QChar part = c == u'M' ? u'm' : c;
        if ((part == u'd' || part == u'm' || part == u'y') && !order.contains(part))
            order.append(part);
    }
    return order.size() == 3 ? order : u"mdy"_s;
}

// Three numbers in the given order of day, month and year.
QDate DateInOrder(const QStringList& numbers, QStringView order)
{
    int day = 0;
    int month = 0;
    int year = 0;
    // Expects exactly three numbers and a three-letter order.
    for (qsizetype i = 0; i < 3; ++i) {
        if (order[i] == u'd')
            day = numbers.at(i).toInt();
        else if (order[i] == u'm')
            month = numbers.at(i).toInt();
        else
            year = FullYear(numbers.at(i));
    }
    // Impossible numbers such as month 13 give an invalid QDate, which callers check.
    return QDate(year, month, day);
}

// ISO 8601: a date, or a date and a time after "T" or a blank; a zone given is turned into the local time.
std::optional<QDateTime> ParseIsoDateTime(const QString& text)
{
    // Captures the date, then an optional time after 'T' or a blank with optional seconds and
    // fraction, then an optional zone, allowed only after a time.
    static const QRegularExpression iso(
        uR"(^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?)(Z|[+-]\d{2}(?::?\d{2})?)?)?$)"_s);
    const QRegularExpressionMatch match = iso.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    if (!match.captured(3).isEmpty()) {
        QString normal = text;
        // Position 10 follows "yyyy-MM-dd", so a blank there becomes 'T' and a comma fraction
        // becomes a point, the forms Qt's ISO parser reads.
        normal[10] = u'T';
        normal.replace(u',', u'.');
        const QDateTime zoned = QDateTime::fromString(normal, Qt::ISODateWithMs);
        if (!zoned.isValid())
            return std::nullopt;
        const QDateTime local = zoned.toLocalTime();
        // The local wall-clock reading is tagged UTC like every other result.
        return QDateTime(local.date(), local.time(), Qt::UTC);
    }
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    QTime time(0, 0);
    if (!match.captured(2).isEmpty()) {
        QString clock = match.captured(2);
        time = QTime::fromString(clock.replace(u',', u'.'), Qt::ISODateWithMs);
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// A date and a time in any order, each optional but not both: numbers and separators, a month name, "AM"/"PM".
std::optional<QDateTime> ParseLooseDateTime(const QString& input, const QLocale& locale)
{
    // The lookarounds keep a clock from matching inside longer runs like "1:2:3:4"; any fraction
    // of a second is dropped.
    static const QRegularExpression clock(uR"((?<![\d:])(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.,]\d+)?)?(?![\d:]))"_s);
    QString rest = input;
    const QRegularExpressionMatch clockMatch = clock.match(rest);
    const bool hasTime = clockMatch.hasMatch();
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (hasTime) {
        hour = clockMatch.captured(1).toInt();
        minute = clockMatch.captured(2).toInt();
        second = clockMatch.captured(3).toInt();
        // The clock is replaced by a blank so date numbers on either side stay apart; a second
        // clock refuses the text.
        rest.replace(clockMatch.capturedStart(), clockMatch.capturedLength(), u' ');
        if (clock.match(rest).hasMatch())
            return std::nullopt;
    }

    static const QRegularExpression separators(uR"([\s/.,\-]+)"_s);
    enum class Half { None, Am, Pm } half = Half::None;
    QStringList numbers;
    std::optional<int> namedMonth;
    // Splits on blanks, slashes, points, commas and hyphens.
    for (const QString& token : rest.split(separators, Qt::SkipEmptyParts)) {
        // A number token must be all digits and at most four long, so "15th" or "20070" is
        // refused.
        if (token.front().isDigit()) {
            for (const QChar c : token) {
                if (!c.isDigit())
                    return std::nullopt;
            }
            if (token.size() > 4)
                return std::nullopt;
            numbers.append(token);
            continue;
        }
        const QString lower = token.toLower();
        const bool am = lower == u"am" || lower == locale.amText().toLower();
        const bool pm = lower == u"pm" || lower == locale.pmText().toLower();
        // AM/PM is accepted once and only with a clock; otherwise the word falls through to the
        // month check and refuses the text.
        if ((am || pm) && hasTime && half == Half::None) {
            half = am ? Half::Am : Half::Pm;
            continue;
        }
        const auto month = MonthFromName(token, locale);
        // An unknown word or a second month name refuses the text.
        if (!month || namedMonth)
            return std::nullopt;
        namedMonth = month;
    }

    QDate date;
    if (namedMonth) {
        if (numbers.size() != 2)
            return std::nullopt;
        // The year is the number that cannot be a day; else the day comes first, as in both "13 Dec 2026" and
        // "Dec 13, 2026".
        const bool yearFirst = numbers.at(0).size() > 2 || numbers.at(0).toInt() > 31;
        const QString& day = yearFirst ? numbers.at(1) : numbers.at(0);
        const QString& year = yearFirst ? numbers.at(0) : numbers.at(1);
        if (day.size() > 2)
            return std::nullopt;
        date = QDate(FullYear(year), *namedMonth, day.toInt());
    } else if (numbers.size() == 3) {
        // A first number of more than two digits means year first, as in "2026/12/13"; in an "mdy"
        // locale "13/12/2026" is no date, so day and month are swapped and it reads as 13 December
        // 2026.
        QString order = numbers.at(0).size() > 2 ? u"ymd"_s : DateOrder(locale);
        date = DateInOrder(numbers, order);
        if (!date.isValid()) {
            // The other order of day and month, for a date written where the user's order is not this one.
            std::swap(order[order.indexOf(u'd')], order[order.indexOf(u'm')]);
            date = DateInOrder(numbers, order);
        }
    } else if (numbers.isEmpty() && hasTime) {
        // A time alone falls on the zero date.
        date = ZeroDate().date();
    } else {
        // One, two or four numbers without a month name, or no numbers and no time, are refused.
        return std::nullopt;
    }
    if (!date.isValid())
        return std::nullopt;

    if (half != Half::None) {
        if (hour > 12)
            return std::nullopt;
        // 12 AM gives 0, 12 PM gives 12, 3 PM gives 15.
        hour = hour % 12 + (half == Half::Pm ? 12 : 0);
    }
    // QTime refuses values such as 24:00 or minute 60.
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

std::optional<QDateTime> ParseDateTimeLeniently(QStringView input)
{
    // The strict cached reading first, then ISO, then the loose reading.
    if (auto value = ParseDateTime(input))
        return value;
    const QString text = input.trimmed().toString().simplified();
    if (text.isEmpty())
        return std::nullopt;
    if (auto value = ParseIsoDateTime(text))
        return value;
    return ParseLooseDateTime(text, QLocale());
}

QString FormatGeneralDate(const QDateTime& value)
{
    const QLocale locale;
    // At exactly midnight only the date is written, so a date without a time reads back the same.
    const QString date = locale.toString(value.date(), DateFormatWithFourDigitYear(locale));
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(value.time(), TimeFormatWithSeconds(locale));
}

QString SignSpaced(const QString& numberText)
{
    // Gives positive and negative numbers the same width when set one under the other.
    return numberText.startsWith(u'-') ? numberText : u' ' + numberText;
}

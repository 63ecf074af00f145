// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// Conversions between texts and numbers, amounts and dates under the user's regional settings
// (QLocale(), which tests fix with QLocale::setDefault). A conversion that cannot be made gives no value.

// Currency amount: a signed count of ten-thousandths.
using Money = qint64;
constexpr Money MoneyUnit = 10000;

// The number at the start of a text: blanks, tabs and line feeds anywhere are skipped; optional sign,
// digits with at most one point, optional exponent (E or D); "&H"/"&O" read hexadecimal/octal.
// A text without such a number, or one too large for a double, gives 0.
double LeadingNumber(QStringView text);

// A whole number (an auction number) in plain decimal digits: no blanks, no grouping.
QString NumberText(double number);
// A number's text with a blank where a plus sign would stand: " 3", "-3", " 2.5".
QString SignSpaced(const QString& numberText);

// Nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);
// Rounded (halves to even) and range-checked; no value instead of wrapping.
std::optional<qint16> ToInt16(double value);
std::optional<qint32> ToInt32(double value);
// A whole number written in a text (blanks around the digits allowed), as a 16-bit value.
std::optional<qint16> ParseInt16(QStringView text);
// A number written in a text (the point is the decimal separator), nothing else but blanks around it.
std::optional<double> ParseNumber(QStringView text);

// Reads an amount written with the locale's or the given site's currency symbol, digit grouping and
// decimal separator; "(…)" or a minus sign make it negative.
std::optional<Money> ParseCurrency(QStringView text, QStringView siteSymbol = {});
// Writes an amount in the locale's currency format ("$1,234.50", "1.234,50 €"); with a display currency set,
// in that currency's symbol and two decimals, placed, grouped and marked as the locale does ("12,50 $").
QString FormatCurrency(Money amount);
// The symbol of the currency amounts are shown in (the site's, whatever the user's own currency); empty for
// the locale's. ParseCurrency reads amounts in every symbol set so far in the run.
void SetDisplayCurrency(const QString& symbol);
QString DisplayCurrency();
// Rounds an amount to the locale's currency decimals by writing it out and reading it back.
Money RoundToCurrency(Money amount);
// An amount as a plain decimal number: point, no grouping, no trailing zeros ("12.5", "0").
QString FormatPlainAmount(Money amount);
Money MoneyFromDouble(double value);
double MoneyToDouble(Money amount);

// The zero date and time (30 December 1899, midnight): "no end time".
QDateTime ZeroDate();
bool IsZeroDate(const QDateTime& value);

// Reads a date and time: "dd-Mon-yy hh:mm:ss", "Month dd, yyyy hh:mm:ss", ISO "yyyy-MM-dd hh:mm:ss", and the
// locale's general date as FormatGeneralDate writes it, with or without the time. Two-digit years
// 00-29 are 20xx, 30-99 are 19xx.
std::optional<QDateTime> ParseDateTime(QStringView text);
// Reads a date and time as loosely as the older program's date conversion did, for texts it wrote: first as
// ParseDateTime does; else a time alone is that time on the zero date, a date alone is midnight; the time in 12- or
// 24-hour form with or without seconds, before or after the date; numeric dates in the locale's order of day,
// month and year, and with day and month the other way round when the locale's order gives no date; month names
// (English or the locale's); ISO 8601 (a zone given is turned into local time).
std::optional<QDateTime> ParseDateTimeLeniently(QStringView text);
// The locale's general date: short date with a four-digit year, a blank, the time with seconds;
// the time is left out at exactly midnight.
QString FormatGeneralDate(const QDateTime& value);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/textcodec.h"

// Helpers shared by the fuzz targets: turning libFuzzer's bytes into what the program's readers receive.

// The bytes as the fetcher hands a page over: decoded as UTF-8 when valid, else as Windows-1252.
inline QString PageFromBytes(const uint8_t* data, size_t size)
{
    return DecodeBody(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), QByteArray());
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The locales whose formats differ most: grouping and decimal marks, symbol before or after, day or month first.
inline const std::array<QLocale, 6>& FuzzLocales()
{
    static const std::array<QLocale, 6> locales = {
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::German, QLocale::Germany),       QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Japanese, QLocale::Japan),       QLocale(QLocale::Arabic, QLocale::Egypt),
    };
    return locales;
}

// The first byte chooses the user's locale; the rest is the input.
inline void TakeLocale(const uint8_t*& data, size_t& size)
{
    if (size == 0)
        return;
    QLocale::setDefault(FuzzLocales()[data[0] % FuzzLocales().size()]);
    ++data;
    --size;
}

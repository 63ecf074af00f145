// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Texts in data files are UTF-8; files from older installations were written in Windows-1252,
// so bytes that are not valid UTF-8 are read as Windows-1252.
QString DecodeFileText(const QByteArray& bytes);
QByteArray EncodeFileText(const QString& text);

// A downloaded body: the declared charset when known, else UTF-8 when valid, else Windows-1252.
QString DecodeBody(const QByteArray& bytes, const QByteArray& declaredCharset);

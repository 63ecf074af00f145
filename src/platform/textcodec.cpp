// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcodec.h"

#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 in 0x80-0x9F; Qt's decoders do not all carry it, so map it here.
constexpr char16_t Cp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                     0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Maps each byte to one UTF-16 unit, so the text has as many characters as the input has bytes.
// Only bytes 0x80 to 0x9F go through the table; every other byte keeps its value, as in Latin-1,
// so byte 0x41 becomes U+0041.
QString DecodeCp1252(const QByteArray& bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* data = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        data[i] = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(static_cast<char16_t>(b));
    }
    return out;
}

std::optional<QString> DecodeStrictUtf8(const QByteArray& bytes)
{
    // The whole buffer is decoded in one stateless call. Any invalid sequence sets the decoder's
    // error flag, and the text is then dropped so that the caller can fall back.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString DecodeFileText(const QByteArray& bytes)
{
    // Windows-1252 is used only when the bytes are not valid UTF-8. Plain ASCII is valid UTF-8 and
    // so takes this first path.
    if (auto text = DecodeStrictUtf8(bytes))
        return *text;
    return DecodeCp1252(bytes);
}

QByteArray EncodeFileText(const QString& text)
{
    return text.toUtf8();
}

QString DecodeBody(const QByteArray& bytes, const QByteArray& declaredCharset)
{
    // The charset is trimmed and lower-cased before it is compared, so " UTF-8" and "utf-8" match.
    // Latin-1 and US-ASCII names take the Windows-1252 path, which agrees with them outside 0x80
    // to 0x9F.
    const QByteArray charset = declaredCharset.trimmed().toLower();
    if (charset == "windows-1252" || charset == "cp1252" || charset == "iso-8859-1" || charset == "latin1" ||
        charset == "us-ascii" || charset == "iso8859-1")
        return DecodeCp1252(bytes);
    // Qt decodes any other named charset. An unknown name gives an invalid decoder, and the body
    // then falls through, like an empty or UTF-8 charset, to UTF-8 with the Windows-1252 fallback.
    if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return DecodeFileText(bytes);
}

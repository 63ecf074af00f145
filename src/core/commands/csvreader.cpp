// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvreader.h"

#include <QStringDecoder>

namespace {

constexpr char Bom[] = "\xEF\xBB\xBF";

} // namespace

void CsvFirstFields::EndRecord(QList<Record>& records)
{
    records.append(std::move(m_record));
    m_record = Record();
    m_state = State::FieldStart;
    m_started = false;
}

void CsvFirstFields::Feed(QByteArrayView bytes, QList<Record>& records)
{
    const auto keep = [this](char c) {
        if (m_record.first.size() < MaxFieldBytes)
            m_record.first += c;
        else
            m_record.tooLong = true;
    };
    for (const char c : bytes) {
        // The mark is skipped only whole and only at the very start; a part of one is text.
        if (m_bomBytes >= 0) {
            if (c == Bom[m_bomBytes]) {
                if (++m_bomBytes == 3)
                    m_bomBytes = -1;
                continue;
            }
            const int matched = m_bomBytes;
            m_bomBytes = -1;
            if (matched > 0) {
                // Read again as text: the bytes matched so far, then this one.
                Feed(QByteArrayView(Bom, matched), records);
            }
        }
        if (m_afterCr) {
            m_afterCr = false;
            if (c == '\n')
                continue;
        }
        switch (m_state) {
        case State::FieldStart:
        case State::Unquoted:
            if (c == '"' && m_state == State::FieldStart) {
                m_state = State::Quoted;
                m_started = true;
            } else if (c == ',') {
                m_record.more = true;
                m_started = true;
                m_state = State::SkipFieldStart;
            } else if (c == '\r' || c == '\n') {
                m_afterCr = c == '\r';
                EndRecord(records);
            } else {
                keep(c);
                m_started = true;
                m_state = State::Unquoted;
            }
            break;
        case State::Quoted:
            if (c == '"')
                m_state = State::QuoteInQuoted;
            else
                keep(c);
            break;
        case State::QuoteInQuoted:
            if (c == '"') {
                keep('"');
                m_state = State::Quoted;
            } else if (c == ',') {
                m_record.more = true;
                m_state = State::SkipFieldStart;
            } else if (c == '\r' || c == '\n') {
                m_afterCr = c == '\r';
                EndRecord(records);
            } else {
                // Text behind the closing quote belongs to the field; a quote after it is plain text.
                keep(c);
                m_state = State::Unquoted;
            }
            break;
        // The other fields: only their quoting matters, to find where the record ends. As in the first field, a
        // quote opens quoting only at a field's start.
        case State::SkipFieldStart:
        case State::Skipping:
            if (c == '"' && m_state == State::SkipFieldStart)
                m_state = State::SkippingQuoted;
            else if (c == ',')
                m_state = State::SkipFieldStart;
            else if (c == '\r' || c == '\n') {
                m_afterCr = c == '\r';
                EndRecord(records);
            } else
                m_state = State::Skipping;
            break;
        case State::SkippingQuoted:
            if (c == '"')
                m_state = State::SkippingQuote;
            break;
        case State::SkippingQuote:
            if (c == '"')
                m_state = State::SkippingQuoted;
            else if (c == ',')
                m_state = State::SkipFieldStart;
            else if (c == '\r' || c == '\n') {
                m_afterCr = c == '\r';
                EndRecord(records);
            } else {
                m_state = State::Skipping;
            }
            break;
        }
    }
}

void CsvFirstFields::Finish(QList<Record>& records)
{
    if (m_bomBytes > 0) {
        const int matched = m_bomBytes;
        m_bomBytes = -1;
        Feed(QByteArrayView(Bom, matched), records);
    }
    if (m_started || !m_record.first.isEmpty())
        EndRecord(records);
    m_bomBytes = 0;
    m_afterCr = false;
}

QString CsvFieldText(QByteArrayView bytes)
{
    // Stateless: a sequence cut by the field's end is an invalid character here, as it is in the whole text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

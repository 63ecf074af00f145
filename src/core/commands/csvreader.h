// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The first field of each record of a CSV text fed in pieces of any size, read by the same rules as ReadCsv (a
// byte-order mark skipped, CR LF, LF or CR ending a record, quotes doubled inside a quoted field, which may span
// lines) but keeping nothing of the other fields: memory stays bounded whatever the file holds.
class CsvFirstFields
{
public:
    // Longer first fields are not kept: no auction number is this long.
    static constexpr qsizetype MaxFieldBytes = 256;

    struct Record
    {
        QByteArray first;     // the first field as UTF-8, unquoted; cut at MaxFieldBytes
        bool tooLong = false; // the field was longer than MaxFieldBytes
        bool more = false;    // the record has more than one field
    };

    // Reads the bytes on from where the last piece stopped; each record completed is appended to records.
    void Feed(QByteArrayView bytes, QList<Record>& records);
    // The end of the text: a record not ended by a line end is appended when it holds anything.
    void Finish(QList<Record>& records);

private:
    enum class State {
        FieldStart,
        Unquoted,
        Quoted,
        QuoteInQuoted,
        SkipFieldStart,
        Skipping,
        SkippingQuoted,
        SkippingQuote
    };
    void EndRecord(QList<Record>& records);

    State m_state = State::FieldStart;
    Record m_record;
    bool m_started = false; // the current record holds anything at all
    bool m_afterCr = false; // the last byte ended a record with CR: an LF right behind it belongs to it
    int m_bomBytes = 0;     // bytes of the byte-order mark matched at the start; -1 once past it
};

// A field's bytes as text, decoded as the whole-text reader decodes them (a byte-order mark inside the file is a
// character like any other).
QString CsvFieldText(QByteArrayView bytes);

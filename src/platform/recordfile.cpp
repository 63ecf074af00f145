// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordfile.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include "textcodec.h"

void RecordWriter::Int16(qint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    m_data.append(bytes, 2);
}

void RecordWriter::Int32(qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    m_data.append(bytes, 4);
}

void RecordWriter::Bool(bool value)
{
    // True is stored as -1, with every bit set, and false as 0; on reading, only -1 counts as
    // true.
    Int16(value ? -1 : 0);
}

void RecordWriter::Text(const QString& text)
{
    // A text is its encoded bytes preceded by their count as a little-endian 16-bit number.
    const QByteArray bytes = EncodeFileText(text);
    Int16(static_cast<qint16>(qMin<qsizetype>(bytes.size(), 0x7fff)));
    m_data.append(bytes);
}

void RecordWriter::Bytes(const QByteArray& bytes)
{
    m_data.append(bytes);
}

RecordReader::RecordReader(QByteArray data)
    : m_data(std::move(data))
{
}

QByteArray RecordReader::take(int count)
{
    QByteArray out = m_data.mid(m_pos, count);
    // Bytes past the data's end read as zeros and the position still moves on by count: take(4)
    // with 2 bytes left gives those 2 bytes and two NULs, so a short record gives zero fields
    // rather than an error.
    out.append(QByteArray(count - out.size(), '\0'));
    m_pos += count;
    return out;
}

qint16 RecordReader::Int16()
{
    return qFromLittleEndian<qint16>(take(2).constData());
}

qint32 RecordReader::Int32()
{
    return qFromLittleEndian<qint32>(take(4).constData());
}

bool RecordReader::Bool()
{
    return Int16() == -1;
}

QString RecordReader::Text()
{
    // The length is read as unsigned, so a stored 0xFFFF counts as 65535, not -1.
    const auto length = static_cast<quint16>(Int16());
    // A length that runs past the record's data is cut at the data's end.
    const int available = qMax(0, qMin<int>(length, static_cast<int>(m_data.size()) - m_pos));
    const QByteArray bytes = m_data.mid(m_pos, available);
    // The position moves on by the full stored length even when fewer bytes were there, so the
    // reads that follow fall past the end and give zeros.
    m_pos += length;
    return DecodeFileText(bytes);
}

QByteArray RecordReader::Bytes(int count)
{
    return take(count);
}

FileFailure DescribeFileError(FileError error)
{
    switch (error) {
    case FileError::None:
        // No error gives an empty FileFailure; every other case gives its own number and message
        // pair.
        return {};
    case FileError::Missing:
        return {53, QStringLiteral("File not found")};
    case FileError::TooLong:
        return {59, QStringLiteral("Bad record length")};
    case FileError::OpenFailed:
        return {75, QStringLiteral("Path/File access error")};
    case FileError::WriteFailed:
        return {57, QStringLiteral("Device I/O error")};
    }
    return {};
}

FileError WriteRecordFile(const QString& path, const QByteArray& record, QString* reason)
{
    // A record that is too long is refused before the file is opened, so the file on disk is left
    // untouched.
    if (record.size() > RecordLength) {
        if (reason)
            *reason = QStringLiteral("the record is longer than 128 bytes");
        return FileError::TooLong;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failure
    // below leaves the earlier file as it was.
    QSaveFile file(path);
    const auto failed = [&file, reason](FileError error) {
        if (reason)
            *reason = file.errorString();
        // The error text is read before cancelWriting, which throws the temporary file away.
        file.cancelWriting();
        return error;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(FileError::OpenFailed);
    if (file.write(record) != record.size())
        return failed(FileError::WriteFailed);
    if (!file.commit()) {
        if (reason)
            *reason = file.errorString();
        return FileError::WriteFailed;
    }
    return FileError::None;
}

// Only the bytes the file holds are given: RecordReader reads zeros past them and cuts a text at their
// end, whereas padding here would turn a cut text into one ending in NUL characters.
QByteArray ReadRecordFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // At most RecordLength bytes are read; a missing or unreadable file gives an empty array.
    return file.read(RecordLength);
}

std::optional<QByteArray> ReadRecordNumber(const QString& path, int k)
{
    QFile file(path);
    if (k < 1 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Records are numbered from 1, and record k starts at (k - 1) * RecordLength: record 3 starts
    // at twice RecordLength.
    const qint64 offset = static_cast<qint64>(k - 1) * RecordLength;
    // An offset at or past the end gives no value, while a last record shorter than RecordLength
    // is returned as it stands.
    if (offset >= file.size() || !file.seek(offset))
        return std::nullopt;
    return file.read(RecordLength);
}

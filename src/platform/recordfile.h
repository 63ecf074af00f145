// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Random-access files of 128-byte records of which record 1 is used. Fields are packed without gaps,
// little-endian; a text is a 2-byte byte count followed by its bytes.

constexpr int RecordLength = 128;

class RecordWriter
{
public:
    void Int16(qint16 value);
    void Int32(qint32 value);
    void Bool(bool value); // -1 for true, 0 for false
    void Text(const QString& text);
    void Bytes(const QByteArray& bytes);

    const QByteArray& Data() const { return m_data; }

private:
    QByteArray m_data;
};

// Reads fields in order; what lies past the data reads as zeros and empty texts.
class RecordReader
{
public:
    explicit RecordReader(QByteArray data);

    qint16 Int16();
    qint32 Int32();
    bool Bool(); // true only for -1
    QString Text();
    QByteArray Bytes(int count);
    // True once a field ran past the data (a short file, or a text length beyond the record).
    bool RanPastEnd() const { return m_pos > m_data.size(); }

private:
    QByteArray take(int count);

    QByteArray m_data;
    int m_pos = 0;
};

enum class FileError { None, Missing, TooLong, OpenFailed, WriteFailed };

// An error number and description in the form the error log keeps.
struct FileFailure
{
    int number = 0;
    QString description;
};
FileFailure DescribeFileError(FileError error);

// Writes the record as record 1 through a temporary file, so a failed write keeps the old file whole. On failure,
// reason (when given) receives the system's words for it.
FileError WriteRecordFile(const QString& path, const QByteArray& record, QString* reason = nullptr);
// Record 1 of the file; a missing or short file reads as zeros where the data is missing.
QByteArray ReadRecordFile(const QString& path);

// Record k (from 1) of a file of 128-byte records, or no value when the file is missing or ends before it.
std::optional<QByteArray> ReadRecordNumber(const QString& path, int k);

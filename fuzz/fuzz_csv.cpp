// SPDX-License-Identifier: GPL-3.0-or-later
// A CSV file chosen for import, from anywhere: the whole-text reader and the import's first-field reader, fed in
// pieces of the size the first byte chooses, must find the same records and the same first fields.
#include <cstdio>
#include <cstdlib>

#include "core/commands/csvreader.h"
#include "core/commands/csvtransfer.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    ++data;
    --size;
    const QByteArray bytes = Bytes(data, size);
    const QList<QStringList> records = ReadCsv(bytes);

    CsvFirstFields reader;
    QList<CsvFirstFields::Record> firsts;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.Feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)), firsts);
    reader.Finish(firsts);

    if (firsts.size() != records.size()) {
        std::fprintf(stderr, "%lld records, the first-field reader found %lld\n",
                     static_cast<long long>(records.size()), static_cast<long long>(firsts.size()));
        std::abort();
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        const CsvFirstFields::Record& first = firsts[i];
        if (first.more != (records[i].size() > 1) || first.first.size() > CsvFirstFields::MaxFieldBytes) {
            std::fprintf(stderr, "record %lld: fields or length differ\n", static_cast<long long>(i));
            std::abort();
        }
        // Bytes that are not UTF-8 may join into a character once a quote between them is dropped; the byte reader
        // serves the import, which reads digits, so only fields of valid text must match.
        const bool validText = !records[i].value(0).contains(QChar::ReplacementCharacter);
        if (!first.tooLong && validText && CsvFieldText(first.first) != records[i].value(0)) {
            std::fprintf(stderr, "record %lld: first field differs\n", static_cast<long long>(i));
            std::abort();
        }
        // Whatever a cell holds, written out it does not begin as a formula.
        const QString cell = CsvText(records[i].value(0));
        if (!cell.isEmpty() &&
            (cell.front() == u'=' || cell.front() == u'+' || cell.front() == u'-' || cell.front() == u'@')) {
            std::fprintf(stderr, "record %lld: a formula left as it was\n", static_cast<long long>(i));
            std::abort();
        }
    }
    return 0;
}

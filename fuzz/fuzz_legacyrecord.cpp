// SPDX-License-Identifier: GPL-3.0-or-later
// An older version's item file, record by record as the conversion reads it, and the item block it becomes.
#include "core/storage/legacy.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    for (qsizetype at = 0; at < bytes.size(); at += RecordLength) {
        const auto item = ReadLegacyRecord(bytes.mid(at, RecordLength));
        if (!item)
            break;
        (void)FormatItemBlock(*item);
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A group item file as read at start, each item turned into its row, and written back as the next save does.
#include "core/storage/groupfile.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakeLocale(data, size);
    const QList<ItemRecord> items = ParseItemFile(Bytes(data, size));
    for (const ItemRecord& item : items) {
        (void)RowFor(item, [](const QDateTime& end) { return end.toString(Qt::ISODate); });
        (void)FormatItemBlock(item);
    }
    return 0;
}

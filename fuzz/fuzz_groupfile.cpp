// SPDX-License-Identifier: GPL-3.0-or-later
// A group item file as read at start, each item turned into its row, and written back as the next save does.
#include <cstdio>
#include <cstdlib>

#include "core/storage/groupfile.h"
#include "fuzzinput.h"

namespace {

QByteArray Save(const QList<ItemRecord>& items)
{
    QByteArray bytes;
    for (const ItemRecord& item : items)
        bytes += FormatItemBlock(item);
    return bytes + ClosingBlock();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakeLocale(data, size);
    const QList<ItemRecord> items = ParseItemFile(Bytes(data, size));
    for (const ItemRecord& item : items)
        (void)RowFor(item, [](const QDateTime& end) { return end.toString(Qt::ISODate); });
    // Once saved, the list survives further loads and saves unchanged.
    const QByteArray first = Save(items);
    const QList<ItemRecord> again = ParseItemFile(first);
    const QByteArray second = Save(again);
    if (first != second) {
        std::fprintf(stderr, "save not stable: %lld items, then %lld\n", static_cast<long long>(items.size()),
                     static_cast<long long>(again.size()));
        std::abort();
    }
    return 0;
}

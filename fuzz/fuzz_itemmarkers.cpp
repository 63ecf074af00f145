// SPDX-License-Identifier: GPL-3.0-or-later
// The two page tests (community item, invalid item) and the one-pass read of a whole item page.
#include "core/pages/pagereader.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakeLocale(data, size);
    QString page = PageFromBytes(data, size);
    PreparePage(page);
    (void)IsCommunityItem(page);
    (void)IsValidItem(page);
    (void)ReadItemPage(page, Site::US);
    (void)ReadItemPage(page, Site::UK);
    return 0;
}

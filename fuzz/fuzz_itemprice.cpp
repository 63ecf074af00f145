// SPDX-License-Identifier: GPL-3.0-or-later
// The price reader on a prepared item page, US and UK, under the user's locale (first byte).
#include "core/pages/pagereader.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakeLocale(data, size);
    QString page = PageFromBytes(data, size);
    PreparePage(page);
    for (Site site : {Site::US, Site::UK}) {
        bool buyItNow = false;
        if (const auto price = ExtractPrice(page, site, buyItNow))
            (void)FormatCurrency(*price); // the cell text the row shows
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The end time reader on a prepared item page, US and UK, and the date reader its text goes to next.
#include "core/pages/pagereader.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakeLocale(data, size);
    QString page = PageFromBytes(data, size);
    PreparePage(page);
    for (Site site : {Site::US, Site::UK}) {
        if (const auto text = ExtractEndTime(page, site); text && !text->isEmpty())
            (void)ParseDateTime(*text);
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The bid count reader on a prepared item page.
#include "core/pages/pagereader.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString page = PageFromBytes(data, size);
    PreparePage(page);
    (void)ExtractBidCount(page);
    return 0;
}

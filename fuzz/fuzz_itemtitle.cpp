// SPDX-License-Identifier: GPL-3.0-or-later
// The title reader on a prepared item page, US and UK.
#include "core/pages/pagereader.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString page = PageFromBytes(data, size);
    PreparePage(page);
    (void)ExtractTitle(page, Site::US);
    (void)ExtractTitle(page, Site::UK);
    return 0;
}

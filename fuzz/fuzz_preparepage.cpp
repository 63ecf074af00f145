// SPDX-License-Identifier: GPL-3.0-or-later
// The entity replacement every item page goes through before it is read.
#include <cstdlib>

#include "core/pages/pagereader.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString page = PageFromBytes(data, size);
    const qsizetype before = page.size();
    PreparePage(page);
    // Each replacement shortens the text; nothing may grow it.
    if (page.size() > before)
        std::abort();
    return 0;
}

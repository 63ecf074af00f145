// SPDX-License-Identifier: GPL-3.0-or-later
// The number at the start of a text (clipboard, seller and version pages, group files), and the whole-number
// conversions its result goes through.
#include <cmath>
#include <cstdlib>

#include "fuzzinput.h"
#include "platform/regional.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const double n = LeadingNumber(PageFromBytes(data, size));
    // A text without a readable number, or with one too large, gives 0, never infinity or NaN.
    if (!std::isfinite(n))
        std::abort();
    (void)NumberText(n);
    (void)ToInt16(n);
    (void)ToInt32(n);
    return 0;
}

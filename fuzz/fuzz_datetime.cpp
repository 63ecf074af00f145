// SPDX-License-Identifier: GPL-3.0-or-later
// The date and time reader under several locales, and the general date written from what it reads.
#include "fuzzinput.h"
#include "platform/regional.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakeLocale(data, size);
    if (const auto when = ParseDateTime(PageFromBytes(data, size)))
        (void)FormatGeneralDate(*when);
    return 0;
}

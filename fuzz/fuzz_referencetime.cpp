// SPDX-License-Identifier: GPL-3.0-or-later
// The reference-time page: the time text it states and the date reader that text goes to.
#include "core/monitor/clocksync.h"
#include "fuzzinput.h"
#include "platform/regional.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakeLocale(data, size);
    if (const auto text = ReferenceTimeText(PageFromBytes(data, size)))
        (void)ParseDateTime(*text);
    return 0;
}

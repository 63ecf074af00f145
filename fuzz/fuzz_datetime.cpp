// SPDX-License-Identifier: GPL-3.0-or-later
// The date and time readers (strict and lenient) under several locales, and the general date written from what
// they read.
#include "fuzzinput.h"
#include "platform/regional.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakeLocale(data, size);
    const QString text = PageFromBytes(data, size);
    if (const auto when = ParseDateTime(text))
        (void)FormatGeneralDate(*when);
    if (const auto when = ParseDateTimeLeniently(text))
        (void)FormatGeneralDate(*when);
    return 0;
}

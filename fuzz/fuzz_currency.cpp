// SPDX-License-Identifier: GPL-3.0-or-later
// The currency reader under several locales, with and without a site's symbol, and the write-back of what it reads.
#include "fuzzinput.h"
#include "platform/regional.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TakeLocale(data, size);
    const QString text = PageFromBytes(data, size);
    for (QStringView symbol : {QStringView(), QStringView(u"$"), QStringView(u"£")}) {
        if (const auto amount = ParseCurrency(text, symbol)) {
            (void)FormatCurrency(*amount);
            (void)RoundToCurrency(*amount);
            (void)FormatPlainAmount(*amount);
        }
    }
    return 0;
}

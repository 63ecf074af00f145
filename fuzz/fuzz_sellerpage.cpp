// SPDX-License-Identifier: GPL-3.0-or-later
// The seller page scan: every "itemZ" in turn, the number behind it, and the address text that number becomes.
#include "core/commands/sellerimport.h"
#include "core/pages/pagereader.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString page = PageFromBytes(data, size);
    // Bounded like the scan, which stops when the queue is full.
    qsizetype from = 1;
    for (int found = 0; found < 200; ++found) {
        const qsizetype b = MarkerPosition(page, u"itemZ", from);
        if (b == 0)
            break;
        (void)NumberText(SellerItemNumber(page, b));
        from = b + 1;
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The maker's version page: the version it announces and the digits the announcement is written from.
#include "core/monitor/updatecheck.h"
#include "fuzzinput.h"
#include "platform/regional.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const auto version = AnnouncedVersion(PageFromBytes(data, size)))
        (void)NumberText(*version);
    return 0;
}

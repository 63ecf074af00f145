// SPDX-License-Identifier: GPL-3.0-or-later
// The three settings records as read from their files, of any length.
#include "core/storage/settings.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray record = Bytes(data, size);
    const OptionsRecord options = UnpackOptions(record);
    const ConfigRecord config = UnpackConfig(record);
    const SoundRecord sound = UnpackSound(record);
    // What was read is written back on the next save.
    (void)PackOptions(options);
    (void)PackConfig(config);
    (void)PackSound(sound);
    (void)SnipeTicksFor(options);
    (void)UpdateTicksFor(options);
    return 0;
}

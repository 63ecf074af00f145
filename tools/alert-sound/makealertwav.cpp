// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the default alert sound: a short two-tone chime as 16-bit mono PCM wave.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// Writes the value lowest byte first, the little-endian order the RIFF wave header expects.
void Put32(std::ofstream& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

void Put16(std::ofstream& out, uint16_t v)
{
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
}

} // namespace

int main(int argc, char* argv[])
{
    // Exit code 2 when the output path is missing or extra arguments are given; 1 when writing
    // fails.
    if (argc != 2)
        return 2;
    constexpr uint32_t rate = 22050;
    constexpr double pi = 3.14159265358979323846;
    std::vector<int16_t> samples;
    for (double frequency : {880.0, 1174.66}) {
        // 22050 * 0.25 truncates to 5512 samples per tone, so the two tones make 11024 samples and
        // 22048 data bytes.
        const int count = static_cast<int>(rate * 0.25);
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            // At t = 0.25 s the envelope is exp(-1.5), about 0.22, so each tone fades to about a
            // fifth; the 12000 peak stays inside int16 range.
            const double envelope = std::exp(-6.0 * t);
            samples.push_back(static_cast<int16_t>(12000 * envelope * std::sin(2 * pi * frequency * t)));
        }
    }
    std::ofstream out(argv[1], std::ios::binary);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: 36 header bytes plus the sample data.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // A 16-byte fmt chunk: format 1 (PCM), one channel, the rate, byte rate rate * 2, block align
    // 2 and 16 bits per sample.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, rate);
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (int16_t s : samples)
        Put16(out, static_cast<uint16_t>(s));
    return out ? 0 : 1;
}

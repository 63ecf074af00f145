// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include <algorithm>
#include <chrono>
#include <cstdio>

// The benchmarks print their figures as tab-separated rows, which scripts/bench gathers into one table:
// what was measured, its figure, what it is measured against, and the ratio of the two.

inline void TableRow(const char* what, const char* figure, const char* against = "", const char* ratio = "")
{
    std::printf("ROW\t%s\t%s\t%s\t%s\n", what, figure, against, ratio);
    std::fflush(stdout);
}

inline double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The monotonic clock in nanoseconds, the same clock the programs print their moments in.
inline long long MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#pragma once

// The benchmarks' figures: a median with its range over the runs, and their rows.

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace bench {

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        return {};
    }
    return {values[values.size() / 2], values.front(), values.back()};
}

// One figure of every sample, by `get`.
template <typename Sample, typename Get>
Spread spread(const std::vector<Sample>& samples, Get get) {
    std::vector<double> values;
    for (const Sample& sample : samples) {
        values.push_back(static_cast<double>(get(sample)));
    }
    return spread(values);
}

// A row of the table: what it measures, the programs' columns side by side, the unit.
template <std::size_t N>
void row(const char* what, const std::array<Spread, N>& columns, const char* unit) {
    std::printf("%-36s", what);
    for (const Spread& s : columns) {
        std::printf(" %9.1f [%7.1f,%8.1f]", s.median, s.min, s.max);
    }
    std::printf("  %s\n", unit);
}

}  // namespace bench

#pragma once
// Small SVG charts for the balance reports: a histogram and curves over a score axis with the band
// edges marked.
#include <string>
#include <vector>

namespace kb::balance {

struct Series {
    std::string name;
    std::string colour;
    std::vector<double> y; // one value per x step
};

struct Chart {
    std::string title, xLabel, yLabel;
    double x0 = 0, xStep = 1;    // x of value i: x0 + i * xStep
    std::vector<double> markers; // vertical lines at these x (band edges)
    std::vector<Series> series;
    bool bars = false; // the first series as bars
};

std::string Svg(const Chart& c);
// Counts of `values` in `bins` equal bins from 0 to the 99th percentile (the last bin holds the rest).
Chart Histogram(const std::string& title, const std::string& xLabel, const std::vector<int>& values,
                int bins);

} // namespace kb::balance

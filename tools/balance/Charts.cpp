/*
 * Turns series of numbers into a complete SVG document held in a string. Histogram sorts raw
 * values into bins and returns a Chart that the caller may still extend, for example with markers.
 * Svg first derives the axis ranges from the data, then writes the elements from back to front:
 * grid, markers, series, axes and labels. Later elements cover earlier ones, so the order of the
 * writes matters.
 */
#include "Charts.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace kb::balance {
namespace {

// Only used for text between tags, where quotes need no escaping; colours go into attributes as
// they are.
std::string Esc(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

std::string Num(double v) {
    std::ostringstream o;
    if (std::fabs(v) >= 100 || v == std::floor(v))
        o << static_cast<long long>(std::llround(v));
    else
        o.precision(2), o << std::fixed << v;
    return o.str();
}

// Rounds a fifth of the range up to 1, 2, 5 or 10 times a power of ten. A range of 730 gives 146,
// whose magnitude is 100, so the step becomes 200. The floor of 1e-9 keeps a zero range away from
// the logarithm.
double NiceStep(double range) {
    const double raw = range / 5;
    const double mag = std::pow(10, std::floor(std::log10(std::max(raw, 1e-9))));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag)
            return m * mag;
    return 10 * mag;
}

} // namespace

std::string Svg(const Chart& c) {
    constexpr double W = 720, H = 360, L = 70, R = 20, T = 40, B = 50;
    size_t n = 0;
    double ymax = 0;
    for (const Series& s : c.series) {
        n = std::max(n, s.y.size());
        for (double v : s.y)
            ymax = std::max(ymax, v);
    }
    // Without data above zero the scale still needs a height, because `py` divides by `ymax`.
    if (ymax <= 0)
        ymax = 1;
    const double ystep = NiceStep(ymax);
    // Rounding up to a whole step puts the highest grid line on the top edge of the plot: 730 with
    // step 200 becomes 800.
    ymax = std::ceil(ymax / ystep) * ystep;
    const double xmin = c.x0, xmax = c.x0 + c.xStep * static_cast<double>(std::max<size_t>(n, 1));
    auto px = [&](double x) { return L + (x - xmin) / (xmax - xmin) * (W - L - R); };
    // SVG y grows downwards, so 0 maps to 310 and `ymax` to 40.
    auto py = [&](double y) { return H - B - y / ymax * (H - T - B); };

    std::ostringstream o;
    o << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << W << R"(" height=")" << H
      << R"(" font-family="sans-serif" font-size="12">)" << '\n';
    o << R"(<rect width="100%" height="100%" fill="white"/>)" << '\n';
    o << R"(<text x=")" << W / 2 << R"(" y="22" text-anchor="middle" font-size="15">)" << Esc(c.title)
      << "</text>\n";
    // The small slack keeps the top line when repeated addition ends slightly above `ymax`.
    for (double y = 0; y <= ymax + 1e-9; y += ystep) {
        o << R"(<line x1=")" << L << R"(" x2=")" << W - R << R"(" y1=")" << py(y) << R"(" y2=")" << py(y)
          << R"(" stroke="#ddd"/>)"
          << R"(<text x=")" << L - 6 << R"(" y=")" << py(y) + 4 << R"(" text-anchor="end">)" << Num(y)
          << "</text>\n";
    }
    const double xstep = NiceStep(xmax - xmin);
    for (double x = std::ceil(xmin / xstep) * xstep; x <= xmax + 1e-9; x += xstep)
        o << R"(<text x=")" << px(x) << R"(" y=")" << H - B + 16 << R"(" text-anchor="middle">)" << Num(x)
          << "</text>\n";
    for (double m : c.markers)
        if (m > xmin && m < xmax)
            o << R"(<line x1=")" << px(m) << R"(" x2=")" << px(m) << R"(" y1=")" << T << R"(" y2=")" << H - B
              << R"(" stroke="#999" stroke-dasharray="4 3"/>)" << '\n';
    for (size_t si = 0; si < c.series.size(); ++si) {
        const Series& s = c.series[si];
        if (c.bars && si == 0) {
            for (size_t i = 0; i < s.y.size(); ++i) {
                const double x = c.x0 + c.xStep * static_cast<double>(i);
                // Each bar starts half a pixel in and is one pixel narrower than its bin, which
                // leaves a gap between neighbours. Very narrow bins still get half a pixel.
                o << R"(<rect x=")" << px(x) + 0.5 << R"(" y=")" << py(s.y[i]) << R"(" width=")"
                  << std::max(0.5, px(x + c.xStep) - px(x) - 1) << R"(" height=")" << py(0) - py(s.y[i])
                  << R"(" fill=")" << s.colour << R"("/>)" << '\n';
            }
            continue;
        }
        o << R"(<polyline fill="none" stroke-width="2" stroke=")" << s.colour << R"(" points=")";
        // A value stands for its whole bin, so the curve's point sits at the middle of the bin.
        for (size_t i = 0; i < s.y.size(); ++i)
            o << px(c.x0 + c.xStep * (static_cast<double>(i) + 0.5)) << ',' << py(s.y[i]) << ' ';
        o << "\"/>\n";
    }
    o << R"(<line x1=")" << L << R"(" x2=")" << W - R << R"(" y1=")" << py(0) << R"(" y2=")" << py(0)
      << R"(" stroke="black"/>)"
      << R"(<line x1=")" << L << R"(" x2=")" << L << R"(" y1=")" << T << R"(" y2=")" << py(0)
      << R"(" stroke="black"/>)" << '\n';
    o << R"(<text x=")" << (L + W - R) / 2 << R"(" y=")" << H - 12 << R"(" text-anchor="middle">)"
      << Esc(c.xLabel) << "</text>\n";
    o << R"x(<text transform="translate(16 )x" << (T + H - B) / 2
      << R"x() rotate(-90)" text-anchor="middle">)x" << Esc(c.yLabel) << "</text>\n";
    double lx = W - R - 10;
    // The legend is laid out from the right edge leftwards, so going through the series backwards
    // makes it read in series order. Text width is estimated at 7 pixels a character plus a gap of
    // 12: after "after" the next name ends 47 pixels further left.
    for (auto it = c.series.rbegin(); it != c.series.rend(); ++it) {
        if (it->name.empty())
            continue;
        o << R"(<text x=")" << lx << R"(" y=")" << T + 4 << R"(" text-anchor="end" fill=")" << it->colour
          << R"(">)" << Esc(it->name) << "</text>\n";
        lx -= 12.0 + 7.0 * static_cast<double>(it->name.size());
    }
    o << "</svg>\n";
    return o.str();
}

Chart Histogram(const std::string& title, const std::string& xLabel, const std::vector<int>& values,
                int bins) {
    Chart c;
    c.title = title;
    c.xLabel = xLabel;
    c.yLabel = "games";
    c.bars = true;
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // For 100 values the index is 0.99 * 99, cut to 98, so a single extreme value does not stretch
    // the axis.
    const int top =
        sorted.empty() ? 1 : sorted[static_cast<size_t>(0.99 * static_cast<double>(sorted.size() - 1))];
    // The 1 added to `top` keeps that value inside the last bin: with `top` 399 and 40 bins the
    // step is 10, and 399 lands in bin 39.
    const double step = std::max(1.0, std::ceil(static_cast<double>(top + 1) / bins));
    Series s{"", "#4a7bd0", std::vector<double>(static_cast<size_t>(bins), 0)};
    for (int v : values)
        s.y[static_cast<size_t>(std::min<double>(bins - 1, std::floor(v / step)))] += 1;
    c.xStep = step;
    c.series.push_back(std::move(s));
    return c;
}

} // namespace kb::balance

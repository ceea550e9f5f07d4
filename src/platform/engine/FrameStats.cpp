/*
 * Turns per-frame timings into a printable report. AddFrame feeds two fixed histograms and the
 * frame counters, Report reads percentiles from them and sets wall and CPU time against the marks
 * taken by Reset, and Format renders the result as text. Percentiles are bucket edges, so they are
 * rounded to the bucket width and are not exact samples.
 */
#include "platform/engine/FrameStats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace kb::engine {

void FrameHistogram::Add(double ms) {
    // The negated test also catches NaN, which ms < 0 would let through to the index cast.
    if (!(ms >= 0))
        ms = 0;
    // 16.675 ms goes to bucket 1667. Everything from 200 ms up shares the extra last bucket, index
    // 20000.
    auto i = static_cast<size_t>(std::min<double>(kBuckets, std::floor(ms / kBucketMs)));
    ++buckets_[i];
    ++count_;
}

double FrameHistogram::Percentile(double fraction) const {
    if (count_ == 0)
        return 0;
    // Rank of the wanted sample, counted from 1: with 10 samples, 0.95 gives ceil(9.5) = 10. The
    // minimum of 1 below keeps fraction 0 from matching an empty first bucket.
    auto rank =
        static_cast<uint64_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(count_)));
    rank = std::max<uint64_t>(rank, 1);
    uint64_t seen = 0;
    for (size_t i = 0; i < buckets_.size(); ++i) {
        seen += buckets_[i];
        if (seen >= rank)
            return static_cast<double>(i + 1) * kBucketMs;
    }
    return static_cast<double>(kBuckets) * kBucketMs;
}

void FrameHistogram::Clear() {
    buckets_.fill(0);
    count_ = 0;
}

FrameStats::FrameStats() {
    Reset();
}

void FrameStats::Reset() {
    work_.Clear();
    draw_.Clear();
    frames_ = presented_ = 0;
    start_ = std::chrono::steady_clock::now();
    cpuStart_ = ProcessCpuSeconds();
}

void FrameStats::AddFrame(double workMs, double drawMs, bool presented) {
    ++frames_;
    work_.Add(workMs);
    // Frames that were not presented stay out of the drawing figures, or their near-zero times
    // would pull the percentiles down.
    if (presented) {
        ++presented_;
        draw_.Add(drawMs);
    }
}

FrameReport FrameStats::Report() const {
    FrameReport r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    r.frames = frames_;
    r.presented = presented_;
    r.presentedPerSecond = r.seconds > 0 ? static_cast<double>(presented_) / r.seconds : 0;
    r.workP50 = work_.Percentile(0.50);
    r.workP95 = work_.Percentile(0.95);
    r.workP99 = work_.Percentile(0.99);
    r.drawP50 = draw_.Percentile(0.50);
    r.drawP95 = draw_.Percentile(0.95);
    r.drawP99 = draw_.Percentile(0.99);
    // RUSAGE_SELF sums all threads of the process, so this can exceed 100.
    r.cpuPercent = r.seconds > 0 ? 100.0 * (ProcessCpuSeconds() - cpuStart_) / r.seconds : 0;
    r.peakRssMb = PeakRssMb();
    return r;
}

std::string FrameStats::Format(const FrameReport& r) {
    return fmt::format("stats: {:.2f} s, {} frames stepped, {} presented ({:.1f} presented/s)\n"
                       "stats: frame work ms p50 {:.2f} p95 {:.2f} p99 {:.2f}; drawing ms p50 {:.2f} p95 "
                       "{:.2f} p99 {:.2f}\n"
                       "stats: CPU {:.1f} % of one core, peak resident memory {:.1f} MB\n",
                       r.seconds, r.frames, r.presented, r.presentedPerSecond, r.workP50, r.workP95,
                       r.workP99, r.drawP50, r.drawP95, r.drawP99, r.cpuPercent, r.peakRssMb);
}

double FrameStats::ProcessCpuSeconds() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0)
        return 0;
    auto sec = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

double FrameStats::PeakRssMb() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0)
        return 0;
    return static_cast<double>(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace kb::engine

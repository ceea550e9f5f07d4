#pragma once
// What the frame loop measures about itself for --stats: frames stepped and presented, the time each
// frame spends on work (input, components, routines, timers, queue, UI time and layout) and on drawing
// (clear, submission, present), CPU time of the process and its peak resident memory. Frame times go
// into fixed histograms (10 µs buckets up to 200 ms), so a long session costs no more memory than a
// short one.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace kb::engine {

class FrameHistogram {
public:
    static constexpr double kBucketMs = 0.01;
    static constexpr size_t kBuckets = 20000;
    void Add(double ms);
    // The value below which `fraction` of the samples lie (upper edge of its bucket), 0 when empty.
    double Percentile(double fraction) const;
    uint64_t count() const { return count_; }
    void Clear();

private:
    std::array<uint32_t, kBuckets + 1> buckets_{};
    uint64_t count_ = 0;
};

struct FrameReport {
    double seconds = 0;     // wall time covered
    uint64_t frames = 0;    // frames stepped
    uint64_t presented = 0; // frames drawn and presented
    double presentedPerSecond = 0;
    double workP50 = 0, workP95 = 0, workP99 = 0; // ms, every frame
    double drawP50 = 0, drawP95 = 0, drawP99 = 0; // ms, presented frames
    double cpuPercent = 0;                        // of one core, over `seconds`
    double peakRssMb = 0;                         // of the whole run
};

class FrameStats {
public:
    FrameStats();
    // Starts the figures over from now (peak memory stays the process's).
    void Reset();
    void AddFrame(double workMs, double drawMs, bool presented);
    FrameReport Report() const;
    // The report as the lines --stats prints.
    static std::string Format(const FrameReport& r);
    // CPU seconds (user + system) the process has used; peak resident set in MB.
    static double ProcessCpuSeconds();
    static double PeakRssMb();

private:
    FrameHistogram work_, draw_;
    uint64_t frames_ = 0, presented_ = 0;
    std::chrono::steady_clock::time_point start_;
    double cpuStart_ = 0;
};

} // namespace kb::engine

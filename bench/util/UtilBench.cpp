// The utilities on the game's hot paths: the cipher over a save-sized profile (every profile change
// re-encrypts the whole save), the bus dispatch (every placement sends ScoreGet), the main-thread queue
// and the date arithmetic behind the daily and weekly rules.
#include <benchmark/benchmark.h>

#include <string>

#include "util/AesUtil.h"
#include "util/DateTime.h"
#include "util/DateTimeExtension.h"
#include "util/LogUtil.h"
#include "util/Loom.h"
#include "util/Message.h"

namespace {

// Treats size as a lower bound: whole 30-byte cells follow the 41-byte head until it is reached,
// then 4 closing bytes are added. For 1024 that makes 33 cells and 1035 bytes.
std::string Profile(size_t size) {
    std::string s = R"({"BlockGameData":[{"score":1234,"cells":[)";
    while (s.size() < size)
        s += R"({"life":1,"icon":"","type":0},)";
    s += "]}]}";
    return s;
}

void BM_EncryptProfile(benchmark::State& state) {
    std::string text = Profile(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ThirdInnerSdk::AesUtil::encryptWithAES(text));
    // Counts the real text length, since Profile overshoots the requested size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EncryptProfile)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10);

void BM_DecryptProfile(benchmark::State& state) {
    // Encrypted once, ahead of the loop, so that only decryption is timed.
    std::string cipher = ThirdInnerSdk::AesUtil::encryptWithAES(Profile(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ThirdInnerSdk::AesUtil::decryptWithAES(cipher));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cipher.size()));
}
BENCHMARK(BM_DecryptProfile)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10);

// Not cipher text: the path configuration readers take when handed plain JSON.
void BM_DecryptPlainJson(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    std::string json = Profile(1 << 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(ThirdInnerSdk::AesUtil::decryptWithAES(json));
    // The quiet flag outlives this function, so it is cleared for the benchmarks that run after
    // it.
    Kestro::LogUtil::SetQuiet(false);
}
BENCHMARK(BM_DecryptPlainJson);

enum class BenchMsg { Score = 0 };
} // namespace
// A specialization cannot sit inside the unnamed namespace, which is why that closes and reopens
// around it. It must also precede the first use of the message, which fixes the payload as int.
template <> struct Kestro::MsgPayloadOf<BenchMsg::Score> { using type = int; };
namespace {
struct Sink {
    int64_t total = 0;
    void On(int points) { total += points; }
};

void BM_MessageSend(benchmark::State& state) {
    // Sized once and never grown, because the bus is given the address of each element.
    std::vector<Sink> sinks(static_cast<size_t>(state.range(0)));
    for (auto& s : sinks)
        Kestro::Message::AddListener<BenchMsg::Score>(&s, &Sink::On);
    for (auto _ : state)
        Kestro::Message::Send<BenchMsg::Score>(16);
    // The sinks die with this call, and the function may be run again with another count, so no
    // registration may be left behind.
    for (auto& s : sinks)
        Kestro::Message::RemoveListener<BenchMsg::Score>(&s, &Sink::On);
    benchmark::DoNotOptimize(sinks.front().total);
}
BENCHMARK(BM_MessageSend)->Arg(1)->Arg(4)->Arg(16);

void BM_LoomQueueAndRun(benchmark::State& state) {
    Kestro::Loom* loom = Kestro::Loom::Current();
    int64_t ran = 0;
    double time = 0;
    for (auto _ : state) {
        // The callbacks capture a local by reference, so they must run before this function
        // returns. Items are counted as callbacks run, not as callbacks queued.
        for (int i = 0; i < 64; ++i)
            Kestro::Loom::QueueOnMainThread([&ran] { ++ran; });
        loom->Update(time += 0.016);
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(ran);
}
BENCHMARK(BM_LoomQueueAndRun);

// 23 December 2026 is a Wednesday. Offsets 0 to 4 stay in its Monday-based week, and 5 to 8 (28 to
// 31 December) fall in the next, so both answers are exercised. The AddDays call is timed too.
void BM_IsInSameWeek(benchmark::State& state) {
    Kestro::DateTime a(2026, 12, 23, 13, 5);
    int64_t n = 0;
    for (auto _ : state) {
        Kestro::DateTime b = a.AddDays(n++ % 9);
        benchmark::DoNotOptimize(Kestro::DateTimeExtension::IsInSameWeek(a, b, Kestro::DayOfWeek::Monday));
    }
}
BENCHMARK(BM_IsInSameWeek);

} // namespace

// Start-up cost of the text table (inflate + parse of the shipped "Lang") and the cost of one look-up.
#include <fstream>

#include <benchmark/benchmark.h>

#include "defs/App.h"
#include "rules/lang/LangProxy.h"
#include "rules/lang/PlistReader.h"
#include "util/LogUtil.h"

namespace {

std::vector<uint8_t> ShippedLang() {
    std::ifstream in(KB_LANG_FILE, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_ReadShippedLang(benchmark::State& state) {
    // Read once before the loop, so the time covers decoding and not the disk.
    auto bytes = ShippedLang();
    for (auto _ : state) {
        auto root = kb::PlistReader::Read(bytes);
        benchmark::DoNotOptimize(root);
    }
    // The size of the file as shipped, not of the table read from it.
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadShippedLang)->Unit(benchmark::kMillisecond);

void BM_GetTextWithReplacement(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    auto& lang = Kestro::app().Get<kb::LangProxy>();
    lang.LoadTable(ShippedLang());
    lang.ChangeLanguage("de");
    // Built outside the loop, so only the look-up and the replacement are timed, not the making of
    // this argument.
    const kb::LangProxy::Replaces replaces{{"val", "2000"}};
    for (auto _ : state) {
        std::string text = lang.getText("TIP_PUZZLE_LOCKED", replaces);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_GetTextWithReplacement);

void BM_GetLangKeys(benchmark::State& state) {
    auto& lang = Kestro::app().Get<kb::LangProxy>();
    // The proxy is shared through app(), so the table is loaded here too; the benchmark then also
    // works when a filter runs it alone.
    lang.LoadTable(ShippedLang());
    for (auto _ : state) {
        auto rows = lang.GetLangKeys();
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_GetLangKeys);

} // namespace

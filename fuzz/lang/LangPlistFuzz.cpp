// The text table file ("Lang"): inflate, property-list parse and the text escapes. Whatever the bytes,
// the reader gives a table or a clean refusal, and every value it gives can be walked.
//   Input byte 0, low bit clear: the rest is the file itself (exercises the inflater).
//   Low bit set: the rest is the property-list text (exercises the parser and the text decoder).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "rules/lang/PlistReader.h"
#include "util/LogUtil.h"

namespace {

size_t Walk(const kb::PlistValue& v, int depth) {
    size_t n = 1;
    if (depth > 200)
        return n;
    if (const auto* d = v.AsDict()) {
        for (size_t i = 0; i < d->Size(); ++i) {
            if (d->Find(d->NameAt(i)) == nullptr)
                std::abort(); // every listed name must be found again
            n += Walk(d->ValueAt(i), depth + 1);
        }
    } else if (const auto* a = v.AsArray()) {
        for (const auto& e : *a)
            n += Walk(e, depth + 1);
    } else if (const auto* s = v.AsString()) {
        n += s->size();
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (Kestro::LogUtil::SetQuiet(true), true);
    (void)quiet;
    if (size == 0)
        return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    std::optional<kb::PlistDict> table;
    if (data[0] & 1) {
        std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
        table = kb::PlistReader::Parse(text, "fuzz");
        (void)kb::PlistReader::DecodeText(text);
    } else {
        table = kb::PlistReader::Read(rest, "fuzz");
    }
    if (table) {
        kb::PlistValue root{*table};
        (void)Walk(root, 0);
    }
    return 0;
}

/*
 * Offers small, independent text helpers: a check for JSON-like brackets, random ids, placeholder
 * filling, trimming and splitting. They share no state. Format is the one that reports trouble: it
 * carries on past a bad placeholder, remembers that one occurred and logs once at the end.
 */
#include "util/StringUtils.h"

#include <cstdint>
#include <random>

#include <sys/random.h>

#include "util/LogUtil.h"

namespace Kestro {

bool StringUtils::IsJson(std::optional<std::string_view> text) {
    if (!text || text->empty())
        return false;
    std::string_view t = *text;
    // Tabs are not in this set, so a text that starts with a tab before its "{" gives false.
    const std::string_view trim = " \n\r";
    size_t b = t.find_first_not_of(trim);
    if (b == std::string_view::npos)
        return false;
    size_t e = t.find_last_not_of(trim);
    t = t.substr(b, e - b + 1);
    if (t.size() < 2)
        return false;
    return (t.front() == '{' && t.back() == '}') || (t.front() == '[' && t.back() == ']');
}

std::string StringUtils::GetUUID() {
    // Not the game's seeded random source: ids must differ between runs replayed with one seed, and
    // drawing them must not shift the shapes a seeded game deals.
    uint64_t words[2];
    // A short or failed read falls back to random_device, which refills both words, each from two
    // 32-bit draws.
    if (getrandom(words, sizeof words, 0) != static_cast<ssize_t>(sizeof words)) {
        std::random_device rd;
        for (auto& w : words)
            w = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    }
    uint64_t hi = words[0];
    uint64_t lo = words[1];
    // Bits 12 to 15 of hi are printed as digit 12, the first of the third group, so that digit is
    // 4. The next line sets the top two bits of lo to 10, which makes digit 16 one of 8, 9, a or
    // b.
    hi = (hi & ~0xF000ull) | 0x4000ull;                 // version 4
    lo = (lo & ~(0xC000ull << 48)) | (0x8000ull << 48); // RFC 4122 variant
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            out.push_back('-');
        uint64_t word = i < 16 ? hi : lo;
        // Digits are taken from the highest four bits down: i = 0 shifts by 60 and i = 15 by 0,
        // then i = 16 starts again at 60 in lo.
        int shift = 60 - 4 * (i % 16);
        out.push_back(hex[(word >> shift) & 15]);
    }
    return out;
}

std::string StringUtils::Format(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    bool bad = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '{') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
                out.push_back('{');
                ++i;
                continue;
            }
            size_t close = pattern.find('}', i + 1);
            if (close == std::string_view::npos) {
                bad = true;
                // With no closing brace left, the rest of the pattern is copied unread, so later
                // text is not examined.
                out.append(pattern.substr(i));
                break;
            }
            std::string_view inside = pattern.substr(i + 1, close - i - 1);
            // An alignment or format part after the index is accepted and ignored: the numbers
            // arrive already formatted.
            size_t cut = inside.find_first_of(",:");
            std::string_view index = inside.substr(0, cut);
            size_t n = 0;
            // At most five digits are accepted, which keeps n at 99999 or less and so free of
            // overflow.
            bool ok = !index.empty() && index.size() < 6;
            for (char d : index) {
                if (d < '0' || d > '9')
                    ok = false;
                else
                    n = n * 10 + static_cast<size_t>(d - '0');
            }
            if (ok && n < args.size()) {
                out.append(args[n]);
            } else {
                bad = true;
                out.append(pattern.substr(i, close - i + 1));
            }
            i = close;
        } else if (c == '}') {
            // "}}" gives one brace, and a lone "}" is also copied as it stands without being
            // counted as an error.
            if (i + 1 < pattern.size() && pattern[i + 1] == '}')
                ++i;
            out.push_back('}');
        } else {
            out.push_back(c);
        }
    }
    if (bad)
        LogUtil::LogErrorFormat("StringUtils.Format: pattern \"{0}\" does not fit its {1} argument(s)",
                                pattern, args.size());
    return out;
}

std::string StringUtils::Trim(std::string_view text, std::string_view chars) {
    size_t b = text.find_first_not_of(chars);
    if (b == std::string_view::npos)
        return {};
    size_t e = text.find_last_not_of(chars);
    return std::string(text.substr(b, e - b + 1));
}

std::vector<std::string> StringUtils::Split(std::string_view text, std::string_view separators) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        // Empty fields are kept: "a,,b" split on "," gives "a", "" and "b", and an empty text
        // gives one empty string. Each character of separators splits on its own; with no
        // separators the whole text is the single result.
        size_t pos = separators.empty() ? std::string_view::npos : text.find_first_of(separators, start);
        out.emplace_back(text.substr(start, pos == std::string_view::npos ? pos : pos - start));
        if (pos == std::string_view::npos)
            break;
        start = pos + 1;
    }
    return out;
}

} // namespace Kestro

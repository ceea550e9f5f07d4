/*
 * Turns the compressed bytes of a text table into nested PlistDict values. Read inflates the
 * stream and passes the text to Parse, which loads the XML with its entities untouched and lets a
 * Parser walk it: ReadDict pairs each key with the element after it, ReadValue converts that
 * element and calls ReadDict again for inner tables. Damage to the stream, the XML or the nesting
 * limit rejects the whole document, whereas a bad number or a stray key is logged and reading goes
 * on.
 */
#include "rules/lang/PlistReader.h"

#include <charconv>
#include <cstring>

#include <pugixml.hpp>
#include <zlib.h>

#include "util/LogUtil.h"

namespace kb {
namespace {

using Kestro::LogUtil;

// Nesting deeper than any real table has is treated as a damaged file rather than risking the stack.
constexpr int kMaxDepth = 64;

// Replaces in one pass from left to right and does not look at its own output again: with two
// spaces replaced by one, four spaces become two, not one. The search text must not be empty, or
// the loop would not advance.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (text.find(from) == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        size_t hit = text.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

// Text of an element: its own character data, without entity decoding (the table's texts are
// decoded by DecodeText, in the order the format prescribes).
std::string RawText(const pugi::xml_node& node) {
    std::string out;
    // The parser can split one text into several nodes, as in "a<![CDATA[b]]>c", which is joined
    // to "abc" here. Child elements contribute nothing, so a line-break mark reaches DecodeText
    // only when it is escaped or in CDATA.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out.append(child.value());
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::strchr(" \t\r\n", s.front()))
        s.remove_prefix(1);
    while (!s.empty() && std::strchr(" \t\r\n", s.back()))
        s.remove_suffix(1);
    return s;
}

// Lives for one document: source names it in log lines, and failed, once set, makes Parse discard
// the result.
struct Parser {
    std::string_view source;
    bool failed = false;

    PlistValue ReadValue(const pugi::xml_node& node, int depth) {
        std::string_view name = node.name();
        if (name == "dict")
            return PlistValue{ReadDict(node, depth + 1)};
        if (name == "array") {
            PlistArray list;
            // Lists count as levels just like tables: the root is level 1, level 64 is still read
            // and level 65 fails.
            if (depth + 1 > kMaxDepth) {
                Fail("nesting too deep");
                return PlistValue{std::move(list)};
            }
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                if (child.type() == pugi::node_element)
                    list.push_back(ReadValue(child, depth + 1));
            }
            return PlistValue{std::move(list)};
        }
        if (name == "integer") {
            std::string raw = RawText(node);
            std::string_view t = Trim(raw);
            int32_t v = 0;
            auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            // The number has to fill the whole text. For "12a", from_chars stores 12 and stops at
            // the "a", so v must be set back to 0.
            if (ec != std::errc() || ptr != t.data() + t.size()) {
                LogUtil::LogErrorFormat("{0}: integer \"{1}\" is not a 32-bit decimal number; read as 0",
                                        source, t);
                v = 0;
            }
            return PlistValue{v};
        }
        if (name == "real") {
            std::string raw = RawText(node);
            std::string_view t = Trim(raw);
            float v = 0.0f;
            auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (ec != std::errc() || ptr != t.data() + t.size()) {
                LogUtil::LogErrorFormat("{0}: real \"{1}\" is not a number; read as 0", source, t);
                v = 0.0f;
            }
            return PlistValue{v};
        }
        // Every other element name is read as text, not only "string"; an empty element gives an
        // empty text.
        return PlistValue{PlistReader::DecodeText(RawText(node))};
    }

    PlistDict ReadDict(const pugi::xml_node& node, int depth) {
        PlistDict dict;
        if (depth > kMaxDepth) {
            Fail("nesting too deep");
            return dict;
        }
        std::optional<std::string> pendingName;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            if (std::string_view(child.name()) == "key") {
                if (pendingName)
                    LogUtil::LogWarningFormat("{0}: key \"{1}\" has no value", source, *pendingName);
                // Names are kept raw, without DecodeText, so a key written with "&amp;" must be
                // looked up in that form.
                pendingName = RawText(child);
                continue;
            }
            if (!pendingName) {
                LogUtil::LogWarningFormat("{0}: <{1}> without a key is skipped", source, child.name());
                continue;
            }
            // The name is moved out here, but the optional still counts as filled; without the
            // reset below, the next key would be reported as having no value.
            dict.Set(std::move(*pendingName), ReadValue(child, depth));
            pendingName.reset();
        }
        if (pendingName)
            LogUtil::LogWarningFormat("{0}: key \"{1}\" has no value", source, *pendingName);
        return dict;
    }

    void Fail(std::string_view why) {
        // Only the first failure is logged. Reading continues with the remaining siblings, and
        // Parse drops everything at the end.
        if (!failed)
            LogUtil::LogErrorFormat("{0}: {1}", source, why);
        failed = true;
    }
};

} // namespace

const PlistValue* PlistDict::Find(std::string_view name) const {
    auto it = index_.find(std::string(name));
    // The pointer leads into values_, so a later Set that adds an entry can invalidate it.
    return it == index_.end() ? nullptr : &values_[it->second];
}

void PlistDict::Set(std::string name, PlistValue value) {
    auto it = index_.find(name);
    if (it != index_.end()) {
        values_[it->second] = std::move(value);
        return;
    }
    // names_ and values_ run in parallel and index_ holds the shared position, so the size is
    // taken before either grows, and the name is copied here before it is moved.
    index_.emplace(name, names_.size());
    names_.push_back(std::move(name));
    values_.push_back(std::move(value));
}

std::optional<std::string> PlistReader::Inflate(std::span<const uint8_t> bytes, size_t maxBytes) {
    if (bytes.empty()) {
        LogUtil::LogError("zlib stream is empty");
        return std::nullopt;
    }
    // Zeroed fields make zlib use its own allocator; inflateInit reads them.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        LogUtil::LogError("zlib inflateInit failed");
        return std::nullopt;
    }
    std::string out;
    char buffer[64 * 1024];
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = static_cast<uInt>(bytes.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof(buffer);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            LogUtil::LogErrorFormat("zlib stream is damaged ({0})", zs.msg ? zs.msg : std::to_string(rc));
            inflateEnd(&zs);
            return std::nullopt;
        }
        // avail_out is the space left over: with 1000 bytes unused, 65536 - 1000 = 64536 bytes are
        // appended.
        out.append(buffer, sizeof(buffer) - zs.avail_out);
        // Checked after each block, so out exceeds the limit by at most one buffer before the
        // stream is refused; exactly maxBytes is accepted.
        if (out.size() > maxBytes) {
            LogUtil::LogErrorFormat("zlib stream inflates beyond {0} bytes", maxBytes);
            inflateEnd(&zs);
            return std::nullopt;
        }
        // Input used up with room left in the buffer means that the end mark never came. If the
        // buffer is exactly full, output may still be pending, so another round runs; with nothing
        // left, inflate returns Z_BUF_ERROR and the check above ends the loop.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            LogUtil::LogError("zlib stream is truncated");
            inflateEnd(&zs);
            return std::nullopt;
        }
    }
    inflateEnd(&zs);
    return out;
}

std::optional<PlistDict> PlistReader::Parse(std::string_view xml, std::string_view source) {
    // Whatever follows the closing tag (padding, a second copy, stray bytes) is not part of the document.
    size_t end = xml.rfind("plist>");
    if (end != std::string_view::npos)
        xml = xml.substr(0, end + std::strlen("plist>"));

    pugi::xml_document doc;
    // Entities stay as written: DecodeText resolves them in the format's order.
    unsigned options = pugi::parse_default & ~pugi::parse_escapes;
    pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8);
    if (!result) {
        LogUtil::LogErrorFormat("{0}: not a property list ({1} at byte {2})", source, result.description(),
                                result.offset);
        return std::nullopt;
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node dictNode = root.child("dict");
    if (!dictNode) {
        LogUtil::LogErrorFormat("{0}: the root element <{1}> holds no dict", source, root.name());
        return std::nullopt;
    }
    Parser parser{source};
    // The root table is level 1, the base from which kMaxDepth is counted.
    PlistDict dict = parser.ReadDict(dictNode, 1);
    if (parser.failed)
        return std::nullopt;
    return dict;
}

std::optional<PlistDict> PlistReader::Read(std::span<const uint8_t> bytes, std::string_view source) {
    std::optional<std::string> xml = Inflate(bytes);
    if (!xml) {
        // Inflate has already logged the reason but does not know the document; this line adds its
        // name.
        LogUtil::LogErrorFormat("{0}: cannot be inflated", source);
        return std::nullopt;
    }
    return Parse(*xml, source);
}

std::string PlistReader::DecodeText(std::string_view raw) {
    std::string text(raw);
    // The order decides the result. "&amp;lt;" turns into "&lt;" and then "<", but "&amp;#39;"
    // ends as "&#39;" because that step has already passed. Entities come before the marks, so
    // "&lt;br&gt;" becomes "<br>", then "<r>", then a line feed.
    ReplaceAll(text, "&#39;", "'");
    ReplaceAll(text, "&amp;", "&");
    ReplaceAll(text, "&quot;", "\"");
    ReplaceAll(text, "&apos;", "'");
    ReplaceAll(text, "&lt;", "<");
    ReplaceAll(text, "&gt;", ">");
    ReplaceAll(text, "<br>", "<r>");
    ReplaceAll(text, "<R>", "<r>");
    ReplaceAll(text, "<r>", "\n");
    ReplaceAll(text, "  ", " ");
    return text;
}

} // namespace kb

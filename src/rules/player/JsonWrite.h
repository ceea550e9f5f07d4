#pragma once
// A streaming writer for the stored records: compact JSON appended straight to one text, members in
// the order they are written. Saving re-encodes the whole profile after every change, so it builds no
// tree. Texts are escaped as JSON requires; invalid UTF-8 becomes U+FFFD rather than failing a save.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kb::json {

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    void Key(std::string_view key) {
        Separate();
        String(key);
        out_.push_back(':');
        afterKey_ = true;
    }

    void Null() { Value("null"); }
    void Bool(bool v) { Value(v ? "true" : "false"); }
    void Int(int64_t v) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        Value(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    }
    void Uint(uint64_t v) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        Value(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    }
    // Shortest text that reads back to the same double; whole numbers keep a ".0" so they stay
    // floats to a reader. Non-finite values have no JSON form and are written as null.
    void Double(double v) {
        if (!std::isfinite(v))
            return Null();
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
        Separate();
        out_.append(s);
        if (s.find_first_of(".eE") == std::string_view::npos)
            out_.append(".0");
    }
    // A 32-bit float by its own shortest form ("0.1", not 0.10000000149011612).
    void Float(float v) {
        if (!std::isfinite(v))
            return Null();
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
        Separate();
        out_.append(s);
        if (s.find_first_of(".eE") == std::string_view::npos)
            out_.append(".0");
    }
    void Text(std::string_view s) {
        Separate();
        String(s);
    }
    // A value already in JSON form, written as it stands.
    void Raw(std::string_view json) { Value(json); }
    void OptText(const std::optional<std::string>& s) {
        if (s)
            Text(*s);
        else
            Null();
    }

private:
    void Separate() {
        if (afterKey_)
            afterKey_ = false;
        else if (needComma_)
            out_.push_back(',');
        needComma_ = true;
    }
    void Open(char c) {
        Separate();
        out_.push_back(c);
        needComma_ = false;
    }
    void Close(char c) {
        out_.push_back(c);
        needComma_ = true;
    }
    void Value(std::string_view s) {
        Separate();
        out_.append(s);
    }
    void String(std::string_view s);

    std::string& out_;
    bool needComma_ = false;
    bool afterKey_ = false;
};

inline void Writer::String(std::string_view s) {
    // Fast path for the usual text (ASCII): size the output once, then fill it.
    size_t extra = 0;
    bool ascii = true;
    for (unsigned char c : s) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (c == '"' || c == '\\')
            extra += 1;
        else if (c < 0x20)
            extra += (c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') ? 1 : 5;
    }
    static const char* hex = "0123456789abcdef";
    if (ascii) {
        const size_t at = out_.size();
        out_.resize(at + s.size() + extra + 2);
        char* p = out_.data() + at;
        *p++ = '"';
        if (extra == 0) {
            std::char_traits<char>::copy(p, s.data(), s.size());
            p += s.size();
        } else {
            for (unsigned char c : s) {
                if (c >= 0x20 && c != '"' && c != '\\') {
                    *p++ = static_cast<char>(c);
                    continue;
                }
                *p++ = '\\';
                switch (c) {
                case '"':
                    *p++ = '"';
                    break;
                case '\\':
                    *p++ = '\\';
                    break;
                case '\b':
                    *p++ = 'b';
                    break;
                case '\f':
                    *p++ = 'f';
                    break;
                case '\n':
                    *p++ = 'n';
                    break;
                case '\r':
                    *p++ = 'r';
                    break;
                case '\t':
                    *p++ = 't';
                    break;
                default:
                    *p++ = 'u';
                    *p++ = '0';
                    *p++ = '0';
                    *p++ = hex[c >> 4];
                    *p++ = hex[c & 0xF];
                }
            }
        }
        *p = '"';
        return;
    }
    out_.push_back('"');
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        // Copy the longest run that needs no escaping in one go.
        size_t run = i;
        while (run < n) {
            unsigned char c = static_cast<unsigned char>(s[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80)
                break;
            ++run;
        }
        out_.append(s.data() + i, run - i);
        i = run;
        if (i >= n)
            break;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out_.append("\\\"");
                break;
            case '\\':
                out_.append("\\\\");
                break;
            case '\b':
                out_.append("\\b");
                break;
            case '\f':
                out_.append("\\f");
                break;
            case '\n':
                out_.append("\\n");
                break;
            case '\r':
                out_.append("\\r");
                break;
            case '\t':
                out_.append("\\t");
                break;
            default:
                out_.append("\\u00");
                out_.push_back(hex[c >> 4]);
                out_.push_back(hex[c & 0xF]);
            }
            ++i;
            continue;
        }
        // A UTF-8 sequence: copied when well formed, else one replacement character per bad byte.
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        bool ok = len >= 2 && c <= 0xF4 && !(c == 0xC0 || c == 0xC1) && i + len <= n;
        uint32_t cp = 0;
        if (ok) {
            cp = c & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        if (ok) {
            const uint32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            ok = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out_.append(s.data() + i, len);
            i += len;
        } else {
            out_.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    out_.push_back('"');
}

} // namespace kb::json

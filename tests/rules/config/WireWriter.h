#pragma once
// Writes protobuf wire bytes by hand, so tests can build files the real writer never makes
// (fields out of order, repeats, unknown tags, packed lists).
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <zlib.h>

namespace kbtest {

class Wire {
public:
    Wire& Varint(uint64_t v) {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<char>((v & 0x7f) | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<char>(v));
        return *this;
    }
    Wire& Tag(uint32_t field, uint32_t wireType) { return Varint((uint64_t{field} << 3) | wireType); }
    // int32 as the standard writes it: a negative value sign-extended to 64 bits (ten bytes).
    Wire& Int(uint32_t field, int32_t v) {
        return Tag(field, 0).Varint(static_cast<uint64_t>(static_cast<int64_t>(v)));
    }
    Wire& Bool(uint32_t field, bool v) { return Tag(field, 0).Varint(v ? 1 : 0); }
    Wire& Fixed32(uint32_t field, uint32_t v) {
        Tag(field, 5);
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return *this;
    }
    Wire& Float(uint32_t field, float f) {
        uint32_t v;
        static_assert(sizeof v == sizeof f);
        std::memcpy(&v, &f, sizeof v);
        return Fixed32(field, v);
    }
    Wire& Fixed64(uint32_t field, uint64_t v) {
        Tag(field, 1);
        for (int i = 0; i < 8; ++i)
            bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return *this;
    }
    Wire& Bytes(uint32_t field, const std::string& s) {
        Tag(field, 2).Varint(s.size());
        bytes_ += s;
        return *this;
    }
    Wire& Msg(uint32_t field, const Wire& m) { return Bytes(field, m.str()); }
    const std::string& str() const { return bytes_; }

private:
    std::string bytes_;
};

inline std::string Deflate(const std::string& raw, int level = 9) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

} // namespace kbtest

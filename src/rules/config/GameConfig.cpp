#include "rules/config/GameConfig.h"

#include <exception>
#include <istream>
#include <sstream>
#include <streambuf>

#include <zlib.h>

#include "defs/App.h"
#include "util/GameUtil.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

// An output stream buffer that inflates everything written to it into another stream, so the
// copy loop can push the compressed bytes through it in chunks.
class InflateBuf : public std::streambuf {
public:
    explicit InflateBuf(std::ostream& out) : out_(out) {
        zs_.zalloc = Z_NULL;
        zs_.zfree = Z_NULL;
        zs_.opaque = Z_NULL;
        if (inflateInit(&zs_) != Z_OK)
            Fail("inflateInit failed");
        else
            open_ = true;
    }
    ~InflateBuf() override {
        if (open_)
            inflateEnd(&zs_);
    }
    InflateBuf(const InflateBuf&) = delete;
    InflateBuf& operator=(const InflateBuf&) = delete;

    bool Finished() const { return finished_; }
    const std::string& Error() const { return error_; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        Feed(reinterpret_cast<const unsigned char*>(s), static_cast<size_t>(n));
        return n; // the bytes are consumed either way; a failure is reported through Error()
    }
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        unsigned char c = static_cast<unsigned char>(traits_type::to_char_type(ch));
        Feed(&c, 1);
        return ch;
    }

private:
    void Fail(const char* what) {
        if (error_.empty())
            error_ = what;
    }

    void Feed(const unsigned char* data, size_t size) {
        if (!open_ || !error_.empty() || finished_ || size == 0)
            return; // bytes after the stream end are ignored
        unsigned char chunk[Kestro::GameUtil::kCopyBufferSize];
        zs_.next_in = const_cast<unsigned char*>(data);
        zs_.avail_in = static_cast<uInt>(size);
        while (zs_.avail_in > 0 || zs_.avail_out == 0) {
            zs_.next_out = chunk;
            zs_.avail_out = sizeof(chunk);
            int rc = inflate(&zs_, Z_NO_FLUSH);
            size_t produced = sizeof(chunk) - zs_.avail_out;
            if (produced > 0)
                out_.write(reinterpret_cast<const char*>(chunk), static_cast<std::streamsize>(produced));
            if (rc == Z_STREAM_END) {
                finished_ = true;
                return;
            }
            if (rc == Z_BUF_ERROR && produced == 0)
                return; // needs more input
            if (rc != Z_OK) {
                Fail(zs_.msg ? zs_.msg : "corrupt zlib stream");
                return;
            }
            if (zs_.avail_in == 0 && zs_.avail_out != 0)
                return;
        }
    }

    std::ostream& out_;
    z_stream zs_{};
    bool open_ = false;
    bool finished_ = false;
    std::string error_;
};

// Reads a string_view without copying it.
class ViewBuf : public std::streambuf {
public:
    explicit ViewBuf(std::string_view v) {
        char* p = const_cast<char*>(v.data());
        setg(p, p, p + v.size());
    }
};

} // namespace

// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct TablesSeam {
    std::shared_ptr<const kestro::GameConfigAll> configAll;
};
} // namespace
std::shared_ptr<const kestro::GameConfigAll>& GameConfig::Slot() {
    return Kestro::app().Get<TablesSeam>().configAll;
}

std::shared_ptr<const kestro::GameConfigAll> GameConfig::ConfigAll() {
    return Slot();
}

const kestro::GameConfigAll& GameConfig::getConfig() {
    Kestro::app().Get<GameConfig>();
    const auto& root = Slot();
    return root ? *root : kestro::GameConfigAll::default_instance();
}

void GameConfig::Reset() {
    Slot().reset();
}

bool GameConfig::Inflate(std::string_view compressed, std::string& out, std::string* error) {
    ViewBuf inBuf(compressed);
    std::istream input(&inBuf);
    std::ostringstream output;
    InflateBuf zbuf(output);
    std::ostream inflating(&zbuf);
    Kestro::GameUtil::CopyStream(input, inflating, -1);
    std::string why;
    if (!zbuf.Error().empty())
        why = zbuf.Error();
    else if (!zbuf.Finished())
        why = "truncated zlib stream";
    if (!why.empty()) {
        if (error)
            *error = why;
        return false;
    }
    out = std::move(output).str();
    return true;
}

bool GameConfig::LoadData(std::string_view bytes) {
    std::shared_ptr<kestro::GameConfigAll> root;
    std::string why;
    try {
        std::string inflated;
        if (Inflate(bytes, inflated, &why)) {
            auto decoded = std::make_shared<kestro::GameConfigAll>();
            if (decoded->ParseFromString(inflated))
                root = std::move(decoded);
            else
                why = "not a GameConfigAll message";
        }
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!root) {
        Kestro::LogUtil::LogError("error");
        Kestro::LogUtil::LogErrorFormat("GameConfig: {0}; the previous tables stay in use", why);
        return false;
    }
    Slot() = std::move(root);
    return true;
}

void GameConfig::Init(std::function<void()> complete) {
    if (!loader_) {
        Kestro::LogUtil::LogError("GameConfig: no asset loader wired; the tables stay empty");
        InitOthers(std::move(complete));
        return;
    }
    loader_(kBundle, kAsset,
            [this, complete = std::move(complete)](std::optional<std::string> bytes) mutable {
                if (bytes)
                    LoadData(*bytes);
                else
                    Kestro::LogUtil::LogErrorFormat("GameConfig: asset \"{0}\" not found in bundle \"{1}\"",
                                                    kAsset, kBundle);
                InitOthers(std::move(complete));
            });
}

void GameConfig::InitOthers(std::function<void()> complete) {
    if (others_) {
        others_(std::move(complete));
    } else if (complete) {
        complete();
    }
}

} // namespace kb

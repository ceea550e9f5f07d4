/*
 * Supplies the file-backed store for the language choice and the file-backed source of the "Lang"
 * bytes. The store reads its file once on construction, answers from memory afterwards and writes
 * the whole map back on each change. The loader reads when it is called and queues only the
 * hand-over. Failures are logged here and reach the caller as default values or nullopt.
 */
#include "rules/lang/LangSources.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "util/LogUtil.h"
#include "util/Loom.h"

namespace kb {

using Kestro::LogUtil;

FileTextStore::FileTextStore(std::filesystem::path path) : path_(std::move(path)) {
    if (path_.empty())
        return;
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec))
        return;
    try {
        std::ifstream in(path_, std::ios::binary);
        nlohmann::json doc = nlohmann::json::parse(in);
        if (!doc.is_object())
            throw std::runtime_error("not a JSON object");
        for (auto& [k, v] : doc.items()) {
            // Values that are not texts are not kept, so the next SetValue writes the file without
            // them.
            if (v.is_string())
                values_[k] = v.get<std::string>();
        }
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("text store {0} is unreadable ({1}); starting empty", path_.string(),
                                e.what());
        values_.clear();
    }
}

std::string FileTextStore::GetValue(std::string_view key, std::string_view defaultValue) {
    auto it = values_.find(key);
    return it == values_.end() ? std::string(defaultValue) : it->second;
}

void FileTextStore::SetValue(std::string_view key, std::string_view value) {
    // Memory changes first, so a failed write still leaves the new value in force for this run.
    values_[std::string(key)] = std::string(value);
    if (path_.empty())
        return;
    try {
        nlohmann::json doc = nlohmann::json::object();
        for (auto& [k, v] : values_)
            doc[k] = v;
        // The text goes to a sibling file, "lang.json.tmp" for "lang.json", and replaces the real
        // one only when complete; an exception before the rename leaves the old file as it was.
        std::filesystem::path tmp = path_;
        tmp += ".tmp";
        if (path_.has_parent_path())
            std::filesystem::create_directories(path_.parent_path());
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << doc.dump(2);
            // Flushing before the test brings buffered write errors to light, and the inner scope
            // closes the stream before the rename.
            out.flush();
            if (!out)
                throw std::runtime_error("write failed");
        }
        std::filesystem::rename(tmp, path_);
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("text store {0} could not be written ({1})", path_.string(), e.what());
    }
}

LangLoader FileLangLoader(std::filesystem::path path) {
    return [path = std::move(path)](LangBytesCallback done) {
        std::optional<std::vector<uint8_t>> bytes;
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.bad())
                bytes = std::move(data);
        }
        if (!bytes)
            LogUtil::LogErrorFormat("Lang file {0} cannot be read", path.string());
        // A failed read takes the same queue, so the callback never runs inside the loader call.
        Kestro::Loom::QueueOnMainThread([done = std::move(done), bytes = std::move(bytes)]() mutable {
            if (done)
                done(std::move(bytes));
        });
    };
}

} // namespace kb

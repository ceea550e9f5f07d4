// The analytics store's rows as they come back from SQLite, and the upload body built from them: rows
// of any text, blob or number (as another writer or a damaged file may leave them) are read back and
// sent as the uploader sends them, never a crash; user properties read back as they were stored.
//   The input is split at 0x00 bytes into fields; the first byte of each field says how it is stored
//   (bits 0-1: text, blob, integer, real), the rest is its content. Seven fields make an event row;
//   a last odd field is a user property value.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "platform/services/analytics/EventStore.h"
#include "platform/services/analytics/LocalAnalyticsSdk.h"
#include "util/LogUtil.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    fs::path dir;
    kb::services::EventStore* store = nullptr;
    sqlite3* raw = nullptr;
    Fixture() {
        Kestro::LogUtil::SetQuiet(true);
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("kb-fuzz-analytics-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = new kb::services::EventStore(dir / kb::services::EventStore::kFileName, 64);
        if (!store->ok() ||
            sqlite3_open((dir / kb::services::EventStore::kFileName).c_str(), &raw) != SQLITE_OK)
            std::abort();
    }
};

void Bind(sqlite3_stmt* s, int i, std::string_view field) {
    if (field.empty()) {
        sqlite3_bind_text(s, i, "", 0, SQLITE_STATIC);
        return;
    }
    std::string_view body = field.substr(1);
    switch (static_cast<uint8_t>(field[0]) & 3) {
    case 0:
        sqlite3_bind_text(s, i, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        break;
    case 1:
        sqlite3_bind_blob(s, i, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        break;
    case 2: {
        int64_t v = 0;
        for (char c : body.substr(0, 8))
            v = (v << 8) | static_cast<uint8_t>(c);
        sqlite3_bind_int64(s, i, v);
        break;
    }
    default: {
        double d = 0;
        std::string bytes(body.substr(0, sizeof d));
        bytes.resize(sizeof d, '\0');
        std::memcpy(&d, bytes.data(), sizeof d);
        sqlite3_bind_double(s, i, d);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fx;
    std::vector<std::string_view> fields;
    std::string_view all(reinterpret_cast<const char*>(data), size);
    while (!all.empty() && fields.size() < 7 * 8 + 1) {
        size_t cut = all.find('\0');
        fields.push_back(all.substr(0, cut));
        all = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    }
    sqlite3_exec(fx.raw, "BEGIN; DELETE FROM events; DELETE FROM user_properties;", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(
        fx.raw,
        "INSERT OR IGNORE INTO events(event_id,type,event_name,event_time,distinct_id,account_id,"
        "properties) VALUES(?,?,?,?,?,?,?);",
        -1, &ins, nullptr);
    size_t f = 0;
    for (; f + 7 <= fields.size(); f += 7) {
        for (int i = 0; i < 7; ++i)
            Bind(ins, i + 1, fields[f + i]);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    std::string propertyName;
    if (f < fields.size()) {
        sqlite3_stmt* up = nullptr;
        sqlite3_prepare_v2(fx.raw,
                           "INSERT INTO user_properties(name,value,rule,updated_at) VALUES('p',?,'set',0);",
                           -1, &up, nullptr);
        Bind(up, 1, fields[f]);
        sqlite3_step(up);
        sqlite3_finalize(up);
        propertyName = "p";
    }
    sqlite3_exec(fx.raw, "COMMIT;", nullptr, nullptr, nullptr);

    auto rows = fx.store->Oldest(50);
    if (static_cast<int64_t>(rows.size()) != fx.store->Count())
        std::abort(); // every stored row is read back
    // The uploader's own steps: the body as text, then the acknowledged rows deleted.
    std::string body = kb::services::UploadBody("fuzz", rows, fx.store->Dropped()).dump();
    (void)body;
    std::vector<int64_t> seqs;
    for (const auto& r : rows)
        seqs.push_back(r.seq);
    if (!fx.store->Delete(seqs) || fx.store->Count() != 0)
        std::abort();
    if (!propertyName.empty())
        (void)fx.store->UserProperty(propertyName);
    return 0;
}

#pragma once
// The save store: every persistent player value lives here, held in memory as a PrefsModel and
// mirrored to one file, "prefsData.txt" in the data folder. Every change rewrites the whole file:
// at once until the first frame has ended, and from then on once at the end of the frame (the
// frame's barrier), however many changes the frame made. Pause and quit write at once. Reads always
// see the newest values; a process killed in the middle of a frame loses only that frame's changes.
//
// An owner that keeps a large entry in its own form (the player profile) hands the store a way to
// make its text (SetStringLater): the text is then made once, when the file is written or the entry
// read, not at every change.
//
// Crash and power-cut safety. The frame hands the encoded bytes to one writer thread
// (Kestro::Durable::Writer), which writes "prefsData.txt.tmp", flushes it to the storage device,
// renames it over the file and flushes the folder: after a power cut the file holds the old store or
// the new one. A start that finds a temporary file finishes the cut-off write when it decodes whole
// and removes it otherwise. Before the first frame has ended, and at pause, quit, ManualySave and
// when the store goes away, the caller waits for the writer, so those return with the file on disk.
//
// Damage. After each load that reads the whole file, the file is kept as the last good copy
// ("prefsData.txt.good", written and flushed the same way). A file that cannot be decoded is moved
// aside as "prefsData.txt.corrupt-<UTC stamp>" and the store falls back to the last good copy, then to
// older set-aside copies (newest first), and only then to an empty store; the damaged-save notice
// tells the player once. A set-aside copy that still reads is never pruned, so the last readable copy
// is never deleted. Reading is entry by entry: an entry that cannot be read (a wrong-typed or
// overflowing value, no text key) is left out with a log line naming its key and the rest is kept; the
// original file is then copied aside.
//
// A file that exists but cannot be opened (permission) is not damage: it is logged, left exactly as it
// is (not set aside, never written), and this run plays on the last good copy, or an empty store,
// without saving; the player is told that progress cannot be saved.
//
// A few install-level entries (KeepBesideStore: the starting-items flag) are mirrored to
// "install.json" beside the store, so a store lost whole does not forget them.
//
// A write that fails (read-only folder, full disk, a file-size limit) keeps the model in memory; the
// main thread learns of it from the writer at the next barrier (at once when it waits), and the write
// is tried again at the next barriers (each further failure waits twice as many frames, up to about a
// second; pause and quit always try); the first failure of a run is logged and handed to the
// save-failure notice, repeats of the same failure are only counted. Save contents, plain or
// encrypted, are never logged.
//
// Main thread only; there is no lock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "defs/App.h"
#include "rules/player/JsonRead.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsModel.h"
#include "util/DurableFile.h"

namespace Kestro::Prefs {

namespace detail {
std::string DemangledName(const char* mangled);
template <class T> std::string TypeName() {
    return DemangledName(typeid(T).name());
}
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
inline constexpr bool IsText =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;
template <class T>
inline constexpr bool IsLong = std::is_integral_v<T>&& std::is_signed_v<T> && sizeof(T) == 8;
} // namespace detail

void LogNullValue(const std::string& key, const std::string& typeName);
void LogReadFailure(const std::string& key, const std::string& typeName, const char* why);

class PrefsManager {
public:
    static constexpr const char* SaveFileName = "prefsData.txt";
    // The copy of the last file that was read whole, beside the save file.
    static constexpr const char* LastGoodFileName = "prefsData.txt.good";
    // Install-level entries kept beside the store (KeepBesideStore).
    static constexpr const char* BesideFileName = "install.json";
    // How many set-aside unreadable files are kept.
    static constexpr int kKeepCorruptFiles = 3;

    // The folder of the save file: the engine's persistent-data path, set at start-up before the
    // first use. Tests point it at a temporary folder.
    static void SetDataFolder(std::string folder);
    static const std::string& DataFolder();
    std::string SavePath() const;
    std::string LastGoodPath() const;
    std::string BesidePath() const;

    // An int entry that also lives beside the store, in "install.json": a store lost whole (or
    // fallen back to an empty one) gets it back at load. For install-level facts such as "the
    // starting items were handed out".
    static void KeepBesideStore(const std::string& key);

    // True: every change rewrites the file. Nothing in the game turns it off.
    bool AutoSaveData = true;

    void SetEncryptionHelper(std::shared_ptr<IDataEncryption> helper) {
        encryptionHelper_ = std::move(helper);
    }
    const std::shared_ptr<IDataEncryption>& encryptionHelper() const { return encryptionHelper_; }
    static void SetJsonHelper(std::shared_ptr<IJsonHelper> helper);
    static IJsonHelper& JsonHelper();

    // ---- value layer -------------------------------------------------------------------------------
    // Stores by run-time type: text as text; float as float; int as int; a 64-bit integer as float;
    // bool as the int 1 or 0; anything else as its JSON text. An absent value (empty optional or
    // pointer) stores nothing and logs "key:<key> type:<type>".
    template <class T> static void SetValue(const std::string& key, const T& value);
    // The stored value by T, read the way SetValue stores it; defaultValue only when no list has the key.
    template <class T> static T GetValue(const std::string& key, const T& defaultValue);
    static std::string GetValue(const std::string& key, const char* defaultValue) {
        return GetValue<std::string>(key, std::string(defaultValue));
    }

    // Writes the file now (not at the barrier), whatever AutoSaveData says. Returns the JSON written
    // ("" on failure).
    std::string ManualySave();
    // The model as plain JSON text (loading it first if needed).
    std::string GetDataAsString();
    // Replaces the whole model from a copy (encrypted or plain) and writes it; "" is ignored, and a
    // copy that cannot be read leaves the model as it is.
    void SyncData(const std::string& json);

    // ---- typed layer -------------------------------------------------------------------------------
    void SetString(const std::string& key, const std::string& value) { AddDataToSaveFile(key, value); }
    void SetInt(const std::string& key, int32_t value) { AddDataToSaveFile(key, value); }
    void SetLong(const std::string& key, int64_t value) { AddDataToSaveFile(key, value); }
    void SetUint(const std::string& key, uint32_t value) { AddDataToSaveFile(key, value); }
    void SetFloat(const std::string& key, float value) { AddDataToSaveFile(key, static_cast<double>(value)); }
    void SetFloat(const std::string& key, double value) { AddDataToSaveFile(key, value); }
    void SetBool(const std::string& key, bool value) { AddDataToSaveFile(key, value); }

    std::string GetString(const std::string& key, const std::string& defaultValue) {
        return GetSaveFile().GetValueFromKey(key, defaultValue);
    }
    int32_t GetInt(const std::string& key, int32_t defaultValue) {
        return GetSaveFile().GetValueFromKey(key, defaultValue);
    }
    int64_t GetLong(const std::string& key, int64_t defaultValue) {
        return GetSaveFile().GetValueFromKey(key, defaultValue);
    }
    uint32_t GetUint(const std::string& key, uint32_t defaultValue) {
        return GetSaveFile().GetValueFromKey(key, defaultValue);
    }
    float GetFloat(const std::string& key, float defaultValue) {
        return static_cast<float>(GetSaveFile().GetValueFromKey(key, defaultValue));
    }
    bool GetBool(const std::string& key, bool defaultValue) {
        return GetSaveFile().GetValueFromKey(key, defaultValue);
    }

    bool HasKey(const std::string& key) { return GetSaveFile().HasKey(key); }
    bool HasKeyForString(const std::string& key) { return GetSaveFile().HasKeyForString(key); }
    bool HasKeyForInt(const std::string& key) { return GetSaveFile().HasKeyForInt(key); }
    bool HasKeyForUint(const std::string& key) { return GetSaveFile().HasKeyForUint(key); }
    bool HasKeyForFloat(const std::string& key) { return GetSaveFile().HasKeyForFloat(key); }
    bool HasKeyForBool(const std::string& key) { return GetSaveFile().HasKeyForBool(key); }

    void DeleteKey(const std::string& key);
    void DeleteString(const std::string& key);
    void DeleteInt(const std::string& key);
    void DeleteUint(const std::string& key);
    void DeleteFloat(const std::string& key);
    void DeleteBool(const std::string& key);
    void DeleteAll();

    // A text entry its owner makes only when the store needs it: at the next write, or when the entry
    // (or the whole store) is read. Counts as a change now, like SetString; a later call for the same
    // key replaces the maker; a maker that returns nothing leaves the entry as it was. A typed Set or
    // a Delete of the key drops the maker.
    using TextMaker = std::function<std::optional<std::string>()>;
    void SetStringLater(const std::string& key, TextMaker make);
    // Makes every entry set for later now (the owner is about to go away).
    void MakeLaterEntries();

    // ---- file --------------------------------------------------------------------------------------
    // Loads the model on first use (creating the file with an empty store when there is none).
    const PrefsModel& GetSaveFile() {
        MakeLaterEntries();
        return Model();
    }
    // Writes when AutoSaveData or force; returns the JSON written, or "" (also when the write waits
    // for the frame's barrier).
    std::string SaveSaveFile(bool force);
    // True once a frame has ended: from then on writes wait for the frame's barrier.
    bool WritesAtBarrier() const { return atBarrier_; }
    // True while a change waits for the barrier.
    bool HasPendingWrite() const { return pending_; }

    // Writes what changed since the last write, waits until the writer has every write on the storage
    // device, and tries a failed write again. At the end of every frame the same runs without the
    // wait (a failed write waits a few frames between tries); pause and quit run it; callers need it
    // only outside a frame loop.
    void DurabilityBarrier() { Barrier(true); }
    // True while the writer has a write that is not yet on the device.
    bool HasUnsyncedWrites() const;
    // Returns once the writer has finished every write handed over, and takes its results (what is
    // on disk then is what the store wrote; nothing new is written). Tests and tools.
    void WaitForWriter();
    // True while the last write failed and the file lags behind the model.
    bool SavesFailing() const { return failing_; }
    // True when the save file exists but cannot be read: this run never writes it.
    bool SavesDisabled() const { return noSave_; }

    // The player is told of a failed write and of a damaged file through the context's
    // saveFailureNotice and damagedSaveNotice.

    // While one is alive, writes wait; the last one to go writes once what changed meanwhile, so that
    // several changes reach the file together or not at all.
    class HoldWrites {
    public:
        HoldWrites();
        ~HoldWrites();
        HoldWrites(const HoldWrites&) = delete;
        HoldWrites& operator=(const HoldWrites&) = delete;
    };

    // Reads a save file's text into a model: Decode (when a helper is given), then the JSON reader.
    // Nothing, with the reason, when it cannot be decoded at all; otherwise the entries that could not
    // be read are left out and described in `dropped`. The load path and the fuzzer share it. The
    // reason never quotes the text.
    static std::optional<PrefsModel> DecodeFile(const std::string& text, IDataEncryption* decoder,
                                                std::string* error = nullptr,
                                                std::vector<std::string>* dropped = nullptr);

    struct Stats {
        uint64_t requests = 0;      // writes asked for (each change, each held group)
        uint64_t writes = 0;        // files actually written and renamed into place
        uint64_t skippedWrites = 0; // writes of exactly what the file already holds
        uint64_t failedWrites = 0;
        uint64_t barriers = 0; // folder flushes (one per write handed to the writer)
        uint64_t corruptSetAside = 0;
        uint64_t restoredFromCopy = 0; // loads that fell back to a copy
        uint64_t finishedCutOff = 0;   // cut-off writes finished at load
        uint64_t droppedEntries = 0;   // entries left out on load
        uint64_t retries = 0;          // writes tried again at a barrier
        uint64_t staleTempCleared = 0;
    };
    const Stats& stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }

    // Fault seam: runs on the writer thread after the temporary file is complete and flushed and before
    // the rename; a throw aborts that write the way a crash at that moment would. Tests only.
    static void SetBeforeRenameHook(std::function<void(const std::string& tempPath)> hook);

    ~PrefsManager();
    PrefsManager(const PrefsManager&) = delete;
    PrefsManager& operator=(const PrefsManager&) = delete;

private:
    friend class Kestro::App; // the context makes it
    PrefsManager();

    PrefsModel& Model();
    template <class T> void AddDataToSaveFile(const std::string& key, const T& value) {
        DropLater(key);
        Model().UpdateOrAddData(key, value);
        ++revision_;
        SaveSaveFile(false);
    }
    // Writes the whole store now (skipped when the file holds it already); returns the JSON, or "".
    std::string WriteNow();
    void DropLater(const std::string& key) {
        if (!later_.empty())
            later_.erase(key);
    }
    void WriteToSaveFile(const std::string& text);
    void Load();
    // True when bytes decode into a store with every entry read.
    bool DecodesWhole(const std::string& bytes);
    // The first copy that decodes, last good copy first, then the set-aside copies newest first.
    bool FallBackToCopy(const std::string& skip);
    void KeepLastGood(const std::string& bytes);
    void RestoreBesideKeys();
    void WriteBesideIfChanged();
    // Moves (or, with keep, copies) the file aside as a ".corrupt-" copy; the newest few are kept, and
    // a copy that still reads is never pruned. Returns the copy's path ("" when nothing was set aside).
    std::string SetAsideUnreadable(const std::string& path, bool keep = false);
    std::vector<std::string> CorruptCopiesNewestFirst() const;
    void Barrier(bool always);
    // Takes the writer's finished results: failures reach the failure path here, on the main thread.
    void Collect();
    void NoteWriteFailure(const std::string& reason);
    static std::string ToJson(const PrefsModel& model);

    std::optional<PrefsModel> _latestData;
    std::shared_ptr<IDataEncryption> encryptionHelper_;
    // What the file holds now (plain JSON and the helper that encoded it), to skip identical rewrites.
    std::optional<std::string> onDisk_;
    const IDataEncryption* onDiskHelper_ = nullptr;
    // Every change of the model counts up; the file holds writtenRevision_.
    uint64_t revision_ = 0;
    std::optional<uint64_t> writtenRevision_;
    std::unique_ptr<Kestro::Durable::Writer> writer_;
    uint64_t lastSaveTicket_ = 0;
    std::map<std::string, int32_t> besideOnDisk_;
    bool noSave_ = false;
    bool failing_ = false;
    bool noticeGiven_ = false;
    std::string lastFailure_;
    int retryIn_ = 0;    // barriers to wait before the next try
    int retryDelay_ = 1; // doubles with each failed try
    int holds_ = 0;
    bool heldWrite_ = false;
    bool atBarrier_ = false; // a frame has ended: writes wait for the barrier
    bool pending_ = false;   // a change waits for the barrier
    std::map<std::string, TextMaker> later_;
    Stats stats_;
    int hookFrame_ = 0, hookPause_ = 0, hookQuit_ = 0;
};

// ---- templates -------------------------------------------------------------------------------------
template <class T> void PrefsManager::SetValue(const std::string& key, const T& value) {
    using namespace detail;
    if constexpr (IsText<T>) {
        if constexpr (std::is_pointer_v<T>) {
            if (!value) {
                LogNullValue(key, TypeName<T>());
                return;
            }
        }
        Kestro::app().Get<PrefsManager>().SetString(key, std::string(value));
    } else if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value || std::is_pointer_v<T>) {
        if (!value) {
            LogNullValue(key, TypeName<T>());
            return;
        }
        SetValue(key, *value);
    } else if constexpr (std::is_same_v<T, bool>) {
        Kestro::app().Get<PrefsManager>().SetInt(key, value ? 1 : 0);
    } else if constexpr (std::is_same_v<T, float>) {
        Kestro::app().Get<PrefsManager>().SetFloat(key, value);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        Kestro::app().Get<PrefsManager>().SetInt(key, value);
    } else if constexpr (IsLong<T>) {
        Kestro::app().Get<PrefsManager>().SetFloat(key, static_cast<float>(value));
    } else {
        kb::json::Json j = value;
        Kestro::app().Get<PrefsManager>().SetString(key, JsonHelper().ToJson(j, TypeName<T>().c_str()));
    }
}

template <class T> T PrefsManager::GetValue(const std::string& key, const T& defaultValue) {
    using namespace detail;
    PrefsManager& m = Kestro::app().Get<PrefsManager>();
    if (!m.HasKey(key))
        return defaultValue;
    if constexpr (std::is_same_v<T, std::string>) {
        return m.GetString(key, "");
    } else if constexpr (std::is_same_v<T, bool>) {
        return m.GetInt(key, 0) > 0;
    } else if constexpr (std::is_same_v<T, float>) {
        return m.GetFloat(key, 0.0f);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return m.GetInt(key, 0);
    } else if constexpr (IsLong<T>) {
        return static_cast<T>(m.GetFloat(key, 0.0f));
    } else {
        std::string text = m.GetString(key, "");
        if (text.empty())
            return T{};
        try {
            return JsonHelper().ToObject(text).template get<T>();
        } catch (const std::exception& e) {
            LogReadFailure(key, TypeName<T>(), e.what());
            return T{};
        }
    }
}

} // namespace Kestro::Prefs

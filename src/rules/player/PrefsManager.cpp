/*
 * Keeps the save store in memory, loads it on first use and writes it back through a job writer
 * whose results are collected later. Each change raises revision_ and asks for a save; until the
 * first frame ends that save is written and waited for, afterwards it is left to the end-of-frame
 * barrier, which writes once for the whole frame. onDisk_ and writtenRevision_ record what the
 * file is believed to hold, so unchanged stores are skipped and failed writes are tried again.
 * Loading falls back to the last good copy, then to files set aside earlier, before starting
 * empty.
 */
#include "rules/player/PrefsManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "defs/App.h"
#include "util/AppEvents.h"
#include "util/DateTime.h"
#include "util/GameUtil.h"
#include "util/LogUtil.h"

namespace fs = std::filesystem;

namespace Kestro::Prefs {

namespace detail {
// Falls back to the mangled name when demangling fails. The demangler allocates its result with
// malloc, so it is copied and then freed; freeing null is harmless.
std::string DemangledName(const char* mangled) {
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : mangled;
    std::free(name);
    return out;
}
} // namespace detail

void LogNullValue(const std::string& key, const std::string& typeName) {
    LogUtil::LogError("key:" + key + " type:" + typeName);
}

void LogReadFailure(const std::string& key, const std::string& typeName, const char* why) {
    LogUtil::LogErrorFormat("PrefsManager GetValue key:{0} type:{1} cannot be read: {2}", key, typeName, why);
}

namespace {
std::string& Folder() {
    return Kestro::app().saveFolder;
}
// Shared by the whole process and created on first use, so JSON can be written before a helper has
// been installed.
std::shared_ptr<IJsonHelper>& JsonSlot() {
    static std::shared_ptr<IJsonHelper> helper = std::make_shared<BuiltInJson>();
    return helper;
}
std::function<void(const std::string&)>& BeforeRename() {
    return Kestro::app().saveBeforeRename;
}
std::vector<std::string>& BesideKeys() {
    return Kestro::app().saveBesideKeys;
}
// The longest wait between two tries of a failing write, in barriers (frames).
constexpr int kMaxRetryDelay = 64;
// The writer's job keys.
constexpr const char* kSaveJob = "save";
// Collect tells results apart by these keys: only "save" results affect the failure and retry
// state, the other two are merely logged when they fail.
constexpr const char* kGoodJob = "good";
constexpr const char* kBesideJob = "beside";
} // namespace

void PrefsManager::SetDataFolder(std::string folder) {
    Folder() = folder.empty() ? "." : std::move(folder);
}
const std::string& PrefsManager::DataFolder() {
    return Folder();
}
std::string PrefsManager::SavePath() const {
    return (fs::path(Folder()) / SaveFileName).string();
}
std::string PrefsManager::LastGoodPath() const {
    return (fs::path(Folder()) / LastGoodFileName).string();
}
std::string PrefsManager::BesidePath() const {
    return (fs::path(Folder()) / BesideFileName).string();
}

// Registers an integer key whose value is also kept in the beside file. A repeated key is ignored.
// If the store is already loaded, a lost value is brought back at once; otherwise Load does it.
void PrefsManager::KeepBesideStore(const std::string& key) {
    auto& keys = BesideKeys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
    if (Kestro::app().Has<PrefsManager>() && Kestro::app().Get<PrefsManager>()._latestData)
        Kestro::app().Get<PrefsManager>().RestoreBesideKeys();
}

// Null puts the built-in writer back, so JsonHelper always has an object to return.
void PrefsManager::SetJsonHelper(std::shared_ptr<IJsonHelper> helper) {
    JsonSlot() = helper ? std::move(helper) : std::make_shared<BuiltInJson>();
}
IJsonHelper& PrefsManager::JsonHelper() {
    return *JsonSlot();
}

// Holds nest by counting. While the count is above zero, save requests only set heldWrite_.
PrefsManager::HoldWrites::HoldWrites() {
    ++Kestro::app().Get<PrefsManager>().holds_;
}
PrefsManager::HoldWrites::~HoldWrites() {
    PrefsManager& m = Kestro::app().Get<PrefsManager>();
    // With two nested holds the inner release takes the count from 2 to 1 and returns, leaving
    // heldWrite_ set; the outer one reaches 0 and makes the single save.
    if (--m.holds_ > 0 || !m.heldWrite_)
        return;
    m.heldWrite_ = false;
    // Forced, because the held request had already passed the AutoSaveData test or came from
    // ManualSave, which does not look at it.
    m.SaveSaveFile(true);
}

void PrefsManager::SetBeforeRenameHook(std::function<void(const std::string&)> hook) {
    BeforeRename() = std::move(hook);
}

PrefsManager::PrefsManager() : writer_(std::make_unique<Kestro::Durable::Writer>()) {
    // The barrier follows the frame's last write; pause and quit may be the last chance the OS gives.
    hookFrame_ = AppEvents::AddEndOfFrame([this] {
        // From the first end of frame on, SaveSaveFile stops writing directly and only marks the
        // change as pending.
        atBarrier_ = true;
        Barrier(false);
    });
    hookPause_ = AppEvents::AddPause([this](bool) { DurabilityBarrier(); });
    hookQuit_ = AppEvents::AddQuit([this] { DurabilityBarrier(); });
}

// The hooks are removed first because their callbacks capture this. The writer is released last,
// after the final barrier.
PrefsManager::~PrefsManager() {
    AppEvents::Remove(hookFrame_);
    AppEvents::Remove(hookPause_);
    AppEvents::Remove(hookQuit_);
    DurabilityBarrier();
    writer_.reset();
}

bool PrefsManager::HasUnsyncedWrites() const {
    return writer_->Busy();
}

std::string PrefsManager::ToJson(const PrefsModel& model) {
    return JsonHelper().ToJson(model);
}

// Decodes, parses and builds a store, or returns nothing with the reason in error. A result can
// still be partial: entries that could not be read are listed in dropped, so a caller that needs a
// complete store must check that list too. Both output pointers may be null.
std::optional<PrefsModel> PrefsManager::DecodeFile(const std::string& text, IDataEncryption* decoder,
                                                   std::string* error, std::vector<std::string>* dropped) {
    std::string plain = decoder ? decoder->Decode(text) : text;
    // parse_error derives from std::exception, so its handler has to stand first; otherwise the
    // general one would pass on the parser's own message.
    try {
        return PrefsModel::FromJson(JsonHelper().ToObject(plain), error, dropped);
    } catch (const kb::json::Json::parse_error& e) {
        // The reader's own message quotes the text it read; the save's contents stay out of the log.
        if (error)
            *error = "the text is not JSON (error " + std::to_string(e.id) + " at byte " +
                     std::to_string(e.byte) + " of " + std::to_string(plain.size()) + ")";
        return std::nullopt;
    } catch (const std::exception& e) {
        if (error)
            *error = std::string("the text cannot be read: ") + e.what();
        return std::nullopt;
    }
}

// Loads on first use. Each way through Load and FallBackToCopy sets _latestData, which is why it
// can be dereferenced here.
PrefsModel& PrefsManager::Model() {
    if (!_latestData)
        Load();
    return *_latestData;
}

// Stricter than DecodeFile: a file that reads with even one entry left out does not count as
// whole.
bool PrefsManager::DecodesWhole(const std::string& bytes) {
    std::vector<std::string> dropped;
    return DecodeFile(bytes, encryptionHelper_.get(), nullptr, &dropped) && dropped.empty();
}

// Settles leftover temporary files first, then takes one of five ways: file present but not
// readable, file missing, whole, readable in part, or not a store at all. The order matters, since
// finishing a cut-off write can change which file is read below.
void PrefsManager::Load() {
    const std::string path = SavePath();
    auto whole = [this](const std::string& bytes) { return DecodesWhole(bytes); };
    // A write cut off between its flush and its rename left the newer store whole beside the file.
    if (Kestro::Durable::FinishOrDiscard(path, ".tmp", whole, "PrefsManager"))
        ++stats_.finishedCutOff;
    Kestro::Durable::FinishOrDiscard(LastGoodPath(), ".tmp", whole, "PrefsManager");

    int err = 0;
    std::optional<std::string> text = Kestro::Durable::ReadFile(path, &err);
    if (!text && err != ENOENT) {
        // Not damage: the file may be whole and only this process may not read it. It stays exactly
        // as it is, and this run never writes over it.
        noSave_ = true;
        LogUtil::LogErrorFormat("PrefsManager: the save file {0} exists but cannot be read ({1}); it is "
                                "not treated as damaged and is left untouched. This run does not save; "
                                "make the file readable again to play on with it",
                                fs::path(path).filename().string(), std::generic_category().message(err));
        // The last good copy is decoded without asking for dropped entries, so a partial one is
        // accepted too; failing that, the run plays on an empty store.
        std::optional<std::string> good = Kestro::Durable::ReadFile(LastGoodPath());
        std::optional<PrefsModel> model;
        if (good)
            model = DecodeFile(*good, encryptionHelper_.get());
        if (model)
            LogUtil::LogWarningFormat("PrefsManager: this run plays on the last good copy {0}, unsaved",
                                      LastGoodFileName);
        _latestData = model ? std::move(*model) : PrefsModel{};
        ++revision_;
        RestoreBesideKeys();
        // noticeGiven_ is shared with NoteWriteFailure, so a failed read here keeps a later write
        // failure from raising a second notice.
        if (!noticeGiven_) {
            noticeGiven_ = true;
            if (auto& notice = Kestro::app().saveFailureNotice)
                notice("the save file cannot be read: " + std::generic_category().message(err));
        }
        return;
    }
    if (!text) {
        std::error_code ec;
        // Copies tell a lost save from a first run. Without this test a missing file would be
        // replaced by an empty store although an older one could be restored.
        const bool hadCopies = fs::exists(LastGoodPath(), ec) || !CorruptCopiesNewestFirst().empty();
        if (!hadCopies) {
            // First run: the file starts as an empty store.
            _latestData = PrefsModel{};
            ++revision_;
            RestoreBesideKeys();
            WriteToSaveFile(ToJson(*_latestData));
            return;
        }
        // The file went missing while copies of it remain: restore the newest one that reads.
        LogUtil::LogError("PrefsManager: the save file is missing although copies of it exist");
        FallBackToCopy("");
        return;
    }

    std::string reason;
    std::vector<std::string> dropped;
    std::optional<PrefsModel> loaded = DecodeFile(*text, encryptionHelper_.get(), &reason, &dropped);
    if (loaded && dropped.empty()) {
        _latestData = std::move(*loaded);
        // The file holds this store already; an unchanged rewrite can be skipped.
        onDisk_ = ToJson(*_latestData);
        onDiskHelper_ = encryptionHelper_.get();
        writtenRevision_ = revision_;
        // Gets the bytes as read, still encoded, so the copy is read in the same way as the save
        // file.
        KeepLastGood(*text);
        // Comes after writtenRevision_ is set: a recovered key has to undo that mark, or the next
        // write would be skipped.
        RestoreBesideKeys();
        return;
    }
    if (loaded) {
        // The rest of the store is kept; the original stays aside so a later fix can recover it.
        for (const auto& what : dropped)
            LogUtil::LogWarningFormat("PrefsManager: a save entry cannot be read and is left out: {0}", what);
        stats_.droppedEntries += dropped.size();
        // A copy rather than a rename, because nothing is written on this path; the original must
        // stay in place until the next save replaces it.
        SetAsideUnreadable(path, true);
        _latestData = std::move(*loaded);
        ++revision_; // the next write stores what was kept
        RestoreBesideKeys();
        return;
    }
    LogUtil::LogException(
        std::runtime_error("SAVE FILE IN WRONG FORMAT, CREATING NEW SAVE FILE : " + reason));
    const std::string aside = SetAsideUnreadable(path);
    // The file just set aside has already failed to decode, so it is passed on to be skipped.
    FallBackToCopy(aside);
}

// Lists the files set aside earlier, found by name in the save folder. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> PrefsManager::CorruptCopiesNewestFirst() const {
    const fs::path file(SavePath());
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string prefix = file.filename().string() + ".corrupt-";
    std::vector<std::string> copies;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // True only when the name starts with the prefix, since the search is allowed to match at
        // position 0 alone.
        if (name.rfind(prefix, 0) == 0)
            copies.push_back(entry.path().string());
    }
    // The stamps sort by time.
    std::sort(copies.begin(), copies.end(), [](const std::string& a, const std::string& b) {
        // The stamp has a fixed width, largest unit first, so comparing names compares times. A
        // copy ending in "-1" made within the same millisecond sorts as newer than the one without
        // it.
        return fs::path(a).filename() > fs::path(b).filename();
    });
    return copies;
}

// Tries the last good copy, then the set-aside files from newest to oldest, leaving out skip. The
// first one that decodes becomes the store, even with entries missing, and is written at once so
// that a save file exists again. Returns false when none could be used and the store is empty.
bool PrefsManager::FallBackToCopy(const std::string& skip) {
    std::vector<std::string> candidates{LastGoodPath()};
    for (auto& c : CorruptCopiesNewestFirst())
        if (c != skip)
            candidates.push_back(std::move(c));
    for (const auto& candidate : candidates) {
        std::optional<std::string> bytes = Kestro::Durable::ReadFile(candidate);
        if (!bytes)
            continue;
        std::vector<std::string> dropped;
        std::optional<PrefsModel> model = DecodeFile(*bytes, encryptionHelper_.get(), nullptr, &dropped);
        if (!model)
            continue;
        const std::string name = fs::path(candidate).filename().string();
        LogUtil::LogWarningFormat(
            "PrefsManager: the save is restored from {0}{1}", name,
            dropped.empty() ? std::string() : " (" + std::to_string(dropped.size()) + " entries left out)");
        ++stats_.restoredFromCopy;
        _latestData = std::move(*model);
        ++revision_;
        RestoreBesideKeys();
        WriteToSaveFile(ToJson(*_latestData));
        if (auto& notice = Kestro::app().damagedSaveNotice)
            notice(name);
        return true;
    }
    LogUtil::LogError("PrefsManager: no copy of the save can be read; the game starts from an empty store");
    _latestData = PrefsModel{};
    ++revision_;
    RestoreBesideKeys();
    WriteToSaveFile(ToJson(*_latestData));
    // An empty name tells the receiver that no copy was found; a restored save passes the name of
    // the copy instead.
    if (auto& notice = Kestro::app().damagedSaveNotice)
        notice("");
    return false;
}

// Load calls this only with bytes that decoded without dropped entries, so a damaged save does not
// replace the good copy. The job carries its own path and bytes and does not touch the manager.
void PrefsManager::KeepLastGood(const std::string& bytes) {
    if (noSave_)
        return;
    writer_->Submit(kGoodJob, [path = LastGoodPath(), bytes] { Kestro::Durable::WriteFile(path, bytes); });
}

// Puts back registered integers the store has lost; needs _latestData to be set. The store wins
// when it has the key: if the beside file says 7 and the store says 5, 5 stays, and 7 is used only
// when the key is absent.
void PrefsManager::RestoreBesideKeys() {
    if (BesideKeys().empty())
        return;
    // The file is read only while the map is empty; later calls work from the map, which also
    // holds values saved since.
    if (besideOnDisk_.empty()) {
        if (std::optional<std::string> text = Kestro::Durable::ReadFile(BesidePath())) {
            // With exceptions turned off, bad text gives a discarded value, which is not an object
            // and so takes the warning branch below.
            kb::json::Json doc = kb::json::Json::parse(*text, nullptr, false);
            if (doc.is_object()) {
                for (auto it = doc.begin(); it != doc.end(); ++it)
                    if (it.value().is_number_integer())
                        besideOnDisk_[it.key()] = it.value().get<int32_t>();
            } else {
                LogUtil::LogWarningFormat("PrefsManager: {0} is not a JSON object and is written anew",
                                          BesideFileName);
            }
        }
    }
    for (const auto& key : BesideKeys()) {
        auto it = besideOnDisk_.find(key);
        if (it == besideOnDisk_.end() || _latestData->HasKeyForInt(key))
            continue;
        LogUtil::LogWarningFormat("PrefsManager: {0} is taken from {1}: the store had lost it", key,
                                  BesideFileName);
        _latestData->UpdateOrAddData(key, it->second);
        // A recovered key is a change like any other: the raised revision makes the next WriteNow
        // store it.
        ++revision_;
        if (writtenRevision_)
            writtenRevision_.reset();
    }
}

// Updates the beside file only when a registered value differs from the one last recorded. A key
// the store lacks is passed over and keeps its earlier value in the map, which is what
// RestoreBesideKeys relies on.
void PrefsManager::WriteBesideIfChanged() {
    if (BesideKeys().empty() || noSave_)
        return;
    bool changed = false;
    for (const auto& key : BesideKeys()) {
        if (!_latestData->HasKeyForInt(key))
            continue;
        const int32_t value = _latestData->GetValueFromKey(key, int32_t{0});
        auto it = besideOnDisk_.find(key);
        if (it == besideOnDisk_.end() || it->second != value) {
            besideOnDisk_[key] = value;
            changed = true;
        }
    }
    if (!changed)
        return;
    // The whole map is written, so values read from the file are carried over even if their keys
    // are not registered in this run.
    kb::json::Json doc = kb::json::Json::object();
    for (const auto& [key, value] : besideOnDisk_)
        doc[key] = value;
    writer_->Submit(kBesideJob,
                    [path = BesidePath(), text = doc.dump()] { Kestro::Durable::WriteFile(path, text); });
}

// Moves the file to a time-stamped name, or copies it when keep is set, and then thins out old
// copies. Returns the new path, or an empty string when there was no file or the step failed.
std::string PrefsManager::SetAsideUnreadable(const std::string& path, bool keep) {
    std::error_code ec;
    if (!fs::exists(path, ec))
        return "";
    const fs::path dir = fs::path(path).parent_path();
    const std::string prefix = fs::path(path).filename().string() + ".corrupt-";
    std::string stamp = Kestro::DateTime::UtcNow().ToString("yyyyMMdd-HHmmss-fff");
    fs::path target = dir / (prefix + stamp);
    // Two files set aside in the same millisecond would share a name; the second gets "-1", the
    // third "-2", so an existing copy is not replaced.
    for (int n = 1; fs::exists(target, ec); ++n)
        target = dir / (prefix + stamp + "-" + std::to_string(n));
    if (keep)
        fs::copy_file(path, target, ec);
    else
        fs::rename(path, target, ec);
    if (ec) {
        LogUtil::LogErrorFormat("PrefsManager could not set the unreadable save file aside: {0}",
                                ec.message());
        return "";
    }
    // A rename or a new file lasts through a power cut only once its folder is synced. A failure
    // here does not stop the load.
    GameUtil::TryCatchAction([&] { Kestro::Durable::SyncFolder(Kestro::Durable::FolderOf(path)); });
    ++stats_.corruptSetAside;
    if (keep)
        LogUtil::LogWarningFormat("PrefsManager kept a copy of the save file as {0}",
                                  target.filename().string());
    else
        LogUtil::LogWarningFormat("PrefsManager set the unreadable save file aside as {0}",
                                  target.filename().string());

    // Keep the newest few, and every older one that still reads (it may be the only readable copy).
    std::vector<std::string> copies = CorruptCopiesNewestFirst();
    for (size_t i = kKeepCorruptFiles; i < copies.size(); ++i) {
        std::optional<std::string> bytes = Kestro::Durable::ReadFile(copies[i]);
        if (bytes && DecodeFile(*bytes, encryptionHelper_.get()))
            continue;
        fs::remove(copies[i], ec);
    }
    return target.string();
}

// Asks for a save. The text is returned only when the write happens in this call; an empty string
// means the request was turned down, held or left to the barrier.
std::string PrefsManager::SaveSaveFile(bool force) {
    if (!AutoSaveData && !force)
        return "";
    Model();
    ++stats_.requests;
    // Tested before the barrier: a held request must not become pending, since it is the release
    // of the last hold that passes it on.
    if (holds_ > 0) {
        heldWrite_ = true;
        return "";
    }
    if (atBarrier_) {
        // The frame's barrier writes once whatever the frame changed.
        pending_ = true;
        return "";
    }
    return WriteNow();
}

// Brings the store up to date and writes it unless the file already holds it. Callers check for
// holds themselves.
std::string PrefsManager::WriteNow() {
    pending_ = false;
    // Runs before the comparison and the encoding, so texts queued by SetStringLater are part of
    // what is written.
    MakeLaterEntries();
    Model();
    std::error_code ec;
    // An equal revision is not enough. The last write must not have failed, the encryption helper
    // must be the same, as another would produce different bytes, and the file must still exist.
    if (writtenRevision_ == revision_ && onDisk_ && onDiskHelper_ == encryptionHelper_.get() &&
        fs::exists(SavePath(), ec)) {
        // Nothing changed since the file was written: it already holds exactly this.
        ++stats_.skippedWrites;
        return *onDisk_;
    }
    std::string text = ToJson(Model());
    WriteToSaveFile(text);
    // onDisk_ is empty when encoding failed or a failed write was already collected. Leaving the
    // revision unmarked then makes the next call write again.
    if (onDisk_)
        writtenRevision_ = revision_;
    return text;
}

// Queues a function that builds the text only when the store is next written or read out as text.
// A second call for the same key replaces the first, so three calls within one frame build the
// text once, from the last maker.
void PrefsManager::SetStringLater(const std::string& key, TextMaker make) {
    Model();
    later_[key] = std::move(make);
    // Raised here because MakeLaterEntries adds the text without raising it; otherwise WriteNow
    // would see an unchanged store and skip the write.
    ++revision_;
    SaveSaveFile(false);
}

void PrefsManager::MakeLaterEntries() {
    if (later_.empty())
        return;
    // The queue is taken out before any maker runs, so one that calls SetStringLater fills a new
    // queue instead of changing the map being walked.
    auto makers = std::move(later_);
    later_.clear();
    // An empty maker, or one that returns nothing, leaves the key's stored value as it was.
    for (auto& [key, make] : makers)
        if (std::optional<std::string> text = make ? make() : std::nullopt)
            Model().UpdateOrAddData(key, *text);
}

// Includes queued texts but saves nothing. Their revision was raised when they were queued, so the
// next write still stores them.
std::string PrefsManager::GetDataAsString() {
    MakeLaterEntries();
    return ToJson(Model());
}

// Writes now, whatever AutoSaveData says and without leaving it to the frame's barrier, and waits
// for the result. Under a hold it only notes the request and returns an empty string.
std::string PrefsManager::ManualySave() {
    if (holds_ > 0) {
        heldWrite_ = true;
        return "";
    }
    ++stats_.requests;
    std::string text = WriteNow();
    WaitForWriter();
    // The wait has collected the result, so an empty onDisk_ means the text did not reach the
    // file.
    return onDisk_ ? text : std::string();
}

void PrefsManager::WriteToSaveFile(const std::string& text) {
    if (noSave_)
        return; // the file on disk cannot be read: it is never written over
    const std::string path = SavePath();
    std::error_code ec;
    // Catches what the revision test cannot: a value that goes from 1 to 2 and back to 1 raises
    // the revision twice but gives the same text, so no write is needed.
    if (onDisk_ && onDiskHelper_ == encryptionHelper_.get() && *onDisk_ == text && fs::exists(path, ec)) {
        ++stats_.skippedWrites;
        return;
    }
    // The mark is withdrawn until WriteNow sets it again, so a failure in between cannot leave the
    // file counted as current.
    writtenRevision_.reset();
    std::string bytes;
    try {
        bytes = encryptionHelper_ ? encryptionHelper_->Encode(text) : text;
    } catch (const std::exception& e) {
        onDisk_.reset();
        ++stats_.failedWrites;
        // The bare throw passes on the exception being handled, which is possible only while
        // inside this catch.
        GameUtil::TryCatchAction([&] { throw; });
        NoteWriteFailure(e.what());
        return;
    }
    // Counted as written from here: the writer reports a failure back, and the file then counts as
    // lagging behind (onDisk_ cleared) until a later write succeeds.
    onDisk_ = text;
    onDiskHelper_ = encryptionHelper_.get();
    ++stats_.writes;
    ++stats_.barriers;
    // The ticket lets Collect tell this write's result from those of earlier ones. The job owns
    // its path, bytes and hook, so later changes to the store or the hook do not reach it.
    lastSaveTicket_ = writer_->Submit(kSaveJob, [path, bytes = std::move(bytes), hook = BeforeRename()] {
        const fs::path dir = fs::path(path).parent_path();
        if (!dir.empty())
            fs::create_directories(dir);
        Kestro::Durable::WriteFile(path, bytes, ".tmp", hook);
    });
    WriteBesideIfChanged();
    // Until the first frame has ended writes are few and the caller expects them on disk.
    if (!atBarrier_)
        WaitForWriter();
}

void PrefsManager::WaitForWriter() {
    writer_->Wait();
    Collect();
}

// Applies the results of finished jobs to the save state. If write 5 fails after write 6 was
// submitted, the failure is counted and noted but onDisk_ stays, as it describes write 6; when 6
// succeeds, the failing state ends.
void PrefsManager::Collect() {
    for (auto& result : writer_->TakeResults()) {
        if (result.key != kSaveJob) {
            if (!result.ok)
                LogUtil::LogWarningFormat("PrefsManager: a copy beside the save cannot be written ({0})",
                                          result.error);
            continue;
        }
        const bool newest = result.ticket == lastSaveTicket_;
        if (result.ok) {
            if (newest && failing_) {
                failing_ = false;
                lastFailure_.clear();
                LogUtil::LogWarning("PrefsManager: the save file is written again");
            }
            if (newest) {
                // Back to the shortest wait, so a later failure is first retried at the next
                // barrier.
                retryDelay_ = 1;
                retryIn_ = 0;
            }
            continue;
        }
        ++stats_.failedWrites;
        if (newest) {
            onDisk_.reset();
            writtenRevision_.reset();
        }
        // A new failure goes through the guarded call's standard log line; repeats are only counted.
        if (!failing_ || result.error != lastFailure_)
            GameUtil::TryCatchAction([&] { throw std::runtime_error(result.error); });
        // Must follow the test above, which reads the failing_ and lastFailure_ values that this
        // call overwrites.
        NoteWriteFailure(result.error);
    }
}

void PrefsManager::NoteWriteFailure(const std::string& reason) {
    // Worked out before the two fields are overwritten. A different reason counts as fresh even
    // while writes are already failing.
    const bool fresh = !failing_ || reason != lastFailure_;
    failing_ = true;
    lastFailure_ = reason;
    // Repeats of the same failure are only counted (stats), so a folder that stays read-only does not
    // fill the log.
    if (fresh)
        LogUtil::LogErrorFormat("PrefsManager: the save file cannot be written ({0}); the game keeps "
                                "the data in memory and tries again",
                                reason);
    if (!noticeGiven_) {
        noticeGiven_ = true;
        if (auto& notice = Kestro::app().saveFailureNotice)
            notice(reason);
    }
}

// Collects results, then writes what is pending or retries a failed write. With always set it
// ignores the retry wait and returns only once the writer is done; the end-of-frame call passes
// false and does not wait. Holds stop both kinds of write.
void PrefsManager::Barrier(bool always) {
    Collect();
    if (failing_ && holds_ == 0) {
        // A failing disk is tried again after a growing wait, not at every frame that changed something.
        if (always || --retryIn_ <= 0) {
            ++stats_.retries;
            WriteNow();
            if (always)
                WaitForWriter();
            if (failing_) {
                // After a success the wait starts at 1, so a lasting failure is retried at the
                // next barrier, then after 2 more, 4 more and so on up to 64. The wait grows even
                // when the retry's result is still outstanding; Collect resets it if that write
                // succeeds.
                retryDelay_ = std::min(retryDelay_ * 2, kMaxRetryDelay);
                retryIn_ = retryDelay_;
            }
        }
    } else if (pending_ && holds_ == 0) {
        WriteNow();
    }
    if (always)
        WaitForWriter();
}

// Replaces the whole store with one given as text, plain or encoded as the save file is. Empty or
// unreadable text changes nothing.
void PrefsManager::SyncData(const std::string& json) {
    if (json.empty())
        return;
    std::string reason;
    auto model = DecodeFile(json, encryptionHelper_.get(), &reason);
    if (!model) {
        LogUtil::LogErrorFormat("PrefsManager SyncData: the copy is not a store, nothing changed: {0}",
                                reason);
        return;
    }
    // Loads the existing save first, so that its copies are dealt with and a file that cannot be
    // read has already set noSave_ before the store is replaced.
    Model();
    // Makers queued for the old store would otherwise write their texts into the new one.
    later_.clear();
    _latestData = std::move(*model);
    ++revision_;
    SaveSaveFile(true);
}

// A queued text for the key is dropped first; otherwise the next write would put the deleted key
// back. DeleteString does the same, while the deletes for other types need not, as queued entries
// are strings.
void PrefsManager::DeleteKey(const std::string& key) {
    DropLater(key);
    Model().DeleteKey(key);
    ++revision_;
    SaveSaveFile(false);
}
void PrefsManager::DeleteString(const std::string& key) {
    DropLater(key);
    Model().DeleteString(key);
    ++revision_;
    SaveSaveFile(false);
}
void PrefsManager::DeleteInt(const std::string& key) {
    Model().DeleteInt(key);
    ++revision_;
    SaveSaveFile(false);
}
void PrefsManager::DeleteUint(const std::string& key) {
    Model().DeleteUint(key);
    ++revision_;
    SaveSaveFile(false);
}
void PrefsManager::DeleteFloat(const std::string& key) {
    Model().DeleteFloat(key);
    ++revision_;
    SaveSaveFile(false);
}
void PrefsManager::DeleteBool(const std::string& key) {
    Model().DeleteBool(key);
    ++revision_;
    SaveSaveFile(false);
}
// Empties the store and the queue of later texts. The store is loaded first so that Load's
// handling of the existing file is not passed over, and the save follows AutoSaveData as for a
// single delete.
void PrefsManager::DeleteAll() {
    Model();
    later_.clear();
    _latestData = PrefsModel{};
    ++revision_;
    SaveSaveFile(false);
}

} // namespace Kestro::Prefs

/*
 * Keeps the save store in memory and writes it whole to one file. Model loads the file at first
 * use; a change raises revision_ and calls SaveSaveFile, which holds the write back, leaves it
 * pending or passes it to WriteNow. At the end of a frame Barrier does the pending write, or
 * retries a failed one, and then flushes the folder. onDisk_, onDiskHelper_ and writtenRevision_
 * describe the last good write, so that an unchanged store is not written again.
 */
#include "player/PrefsManager.h"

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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/AppEvents.h"
#include "util/DateTime.h"
#include "util/GameUtil.h"
#include "util/LogUtil.h"

namespace fs = std::filesystem;

namespace Kestro::Prefs {

namespace detail {
// Gives a readable type name, such as "int" for "i", or the input itself if it does not demangle.
// __cxa_demangle allocates the result with malloc, hence the free, which also accepts null.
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
// This and the accessors below hold function-local statics, built at first call, so they can be
// used from other static initialisers whatever the order. They also outlive Destroy, which clears
// just the instance.
std::unique_ptr<PrefsManager>& Slot() {
    static std::unique_ptr<PrefsManager> slot;
    return slot;
}
std::string& Folder() {
    static std::string folder = ".";
    return folder;
}
std::shared_ptr<IJsonHelper>& JsonSlot() {
    static std::shared_ptr<IJsonHelper> helper = std::make_shared<BuiltInJson>();
    return helper;
}
std::function<void(const std::string&)>& BeforeRename() {
    static std::function<void(const std::string&)> hook;
    return hook;
}
std::function<void(const std::string&)>& FailureNotice() {
    static std::function<void(const std::string&)> notice;
    return notice;
}
// The longest wait between two tries of a failing write, in barriers (frames).
constexpr int kMaxRetryDelay = 64;

[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

void FsyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno("open for flush", path);
    int rc = ::fsync(fd);
    // close may overwrite errno, so the result of fsync is kept across it for the exception.
    int err = errno;
    ::close(fd);
    if (rc != 0) {
        errno = err;
        ThrowErrno("fsync", path);
    }
}
} // namespace

PrefsManager& PrefsManager::Instance() {
    auto& slot = Slot();
    if (!slot)
        slot.reset(new PrefsManager());
    return *slot;
}
bool PrefsManager::HasInstance() {
    return Slot() != nullptr;
}
void PrefsManager::Destroy() {
    // reset empties the slot before it runs the destructor, so HasInstance is already false during
    // the final barrier.
    Slot().reset();
}

// The store is read once, at its first use. A folder set after that redirects later writes but
// loads nothing from the new place.
void PrefsManager::SetDataFolder(std::string folder) {
    Folder() = folder.empty() ? "." : std::move(folder);
}
const std::string& PrefsManager::DataFolder() {
    return Folder();
}
std::string PrefsManager::SavePath() const {
    return (fs::path(Folder()) / SaveFileName).string();
}

void PrefsManager::SetJsonHelper(std::shared_ptr<IJsonHelper> helper) {
    // Null brings back BuiltInJson, so JsonHelper can dereference the slot without a check.
    JsonSlot() = helper ? std::move(helper) : std::make_shared<BuiltInJson>();
}
IJsonHelper& PrefsManager::JsonHelper() {
    return *JsonSlot();
}

void PrefsManager::SetSaveFailureNotice(std::function<void(const std::string&)> notice) {
    FailureNotice() = std::move(notice);
}

// Holds nest: holds_ counts the open ones, and just the last to close can release a write.
PrefsManager::HoldWrites::HoldWrites() {
    ++Instance().holds_;
}
PrefsManager::HoldWrites::~HoldWrites() {
    PrefsManager& m = Instance();
    if (--m.holds_ > 0 || !m.heldWrite_)
        return;
    // Cleared before the save, which would otherwise leave a stale mark for the next hold. The
    // save is forced because ManualySave may have asked for it while AutoSaveData was off.
    m.heldWrite_ = false;
    m.SaveSaveFile(true);
}

void PrefsManager::SetBeforeRenameHook(std::function<void(const std::string&)> hook) {
    BeforeRename() = std::move(hook);
}

PrefsManager::PrefsManager() {
    // The barrier follows the frame's last write; pause and quit may be the last chance the OS gives.
    hookFrame_ = AppEvents::AddEndOfFrame([this] {
        // Until the first frame ends there may be no later barrier to rely on, so SaveSaveFile
        // writes at once. From here on it leaves the write to the barrier.
        atBarrier_ = true;
        Barrier(false);
    });
    hookPause_ = AppEvents::AddPause([this](bool) { DurabilityBarrier(); });
    hookQuit_ = AppEvents::AddQuit([this] { DurabilityBarrier(); });
}

PrefsManager::~PrefsManager() {
    // The callbacks capture this, so they go first; the last barrier then runs while the members
    // are still alive.
    AppEvents::Remove(hookFrame_);
    AppEvents::Remove(hookPause_);
    AppEvents::Remove(hookQuit_);
    DurabilityBarrier();
}

std::string PrefsManager::ToJson(const PrefsModel& model) {
    return JsonHelper().ToJson(model);
}

// Decodes and parses one store text, giving nothing plus a reason when that fails. Entries that
// cannot be read on their own are listed in dropped while the rest is kept. Used for both the save
// file and the copy given to SyncData.
std::optional<PrefsModel> PrefsManager::DecodeFile(const std::string& text, IDataEncryption* decoder,
                                                   std::string* error, std::vector<std::string>* dropped) {
    std::string plain = decoder ? decoder->Decode(text) : text;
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

// Loads the store at the first call and returns the one in memory after that. There are three
// outcomes: a clean load, a load with entries left out, and an unreadable file replaced by an
// empty store. Each path sets _latestData, so the final dereference is valid.
PrefsModel& PrefsManager::Model() {
    if (!_latestData) {
        // Only at the first use: a file removed later is written again, whole, by the next write (an
        // empty store written over it then would be all a kill left).
        const std::string path = SavePath();
        std::error_code ec;
        // Writes an empty store and then reads it back through the normal path. If this write
        // fails, the open below fails too and the last branch starts from an empty store in
        // memory.
        if (!fs::exists(path, ec))
            WriteToSaveFile(ToJson(PrefsModel{}));
        std::string reason;
        std::optional<PrefsModel> loaded;
        std::vector<std::string> dropped;
        std::string text;
        {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                reason = "the file cannot be opened";
            } else {
                std::ostringstream ss;
                ss << in.rdbuf();
                text = ss.str();
                loaded = DecodeFile(text, encryptionHelper_.get(), &reason, &dropped);
            }
        }
        if (loaded && !dropped.empty()) {
            // The rest of the store is kept; the original stays aside so a later fix can recover it.
            for (const auto& what : dropped)
                LogUtil::LogWarningFormat("PrefsManager: a save entry cannot be read and is left out: {0}",
                                          what);
            stats_.droppedEntries += dropped.size();
            SetAsideUnreadable(path, true);
        }
        if (loaded) {
            _latestData = std::move(*loaded);
            if (dropped.empty()) {
                // The file holds this store already; an unchanged rewrite can be skipped.
                onDisk_ = ToJson(*_latestData);
                onDiskHelper_ = encryptionHelper_.get();
                writtenRevision_ = revision_;
            } else {
                // The file still holds the entries left out, so the revision must differ from any
                // written one or WriteNow could skip the write.
                ++revision_; // the next write stores what was kept
            }
        } else {
            LogUtil::LogException(
                std::runtime_error("SAVE FILE IN WRONG FORMAT, CREATING NEW SAVE FILE : " + reason));
            // Must come before the write below, which would replace the only copy of the
            // unreadable text.
            SetAsideUnreadable(path);
            _latestData = PrefsModel{};
            ++revision_;
            WriteToSaveFile(ToJson(*_latestData));
        }
    }
    return *_latestData;
}

// With keep the file is copied and stays in place, for a store that loaded in part; without it the
// file is renamed away. A failure is logged and the load goes on.
void PrefsManager::SetAsideUnreadable(const std::string& path, bool keep) {
    std::error_code ec;
    if (!fs::exists(path, ec))
        return;
    const fs::path dir = fs::path(path).parent_path();
    const std::string prefix = fs::path(path).filename().string() + ".corrupt-";
    std::string stamp = Kestro::DateTime::UtcNow().ToString("yyyyMMdd-HHmmss-fff");
    fs::path target = dir / (prefix + stamp);
    // Two files set aside in the same millisecond would share a name, so the later ones get -1, -2
    // and so on.
    for (int n = 1; fs::exists(target, ec); ++n)
        target = dir / (prefix + stamp + "-" + std::to_string(n));
    if (keep)
        fs::copy_file(path, target, ec);
    else
        fs::rename(path, target, ec);
    if (ec) {
        LogUtil::LogErrorFormat("PrefsManager could not set the unreadable save file aside: {0}",
                                ec.message());
        return;
    }
    ++stats_.corruptSetAside;
    if (keep)
        LogUtil::LogWarningFormat("PrefsManager kept a copy of the save file as {0}",
                                  target.filename().string());
    else
        LogUtil::LogWarningFormat("PrefsManager set the unreadable save file aside as {0}",
                                  target.filename().string());

    // Keep the newest few; the stamps sort by time.
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir.empty() ? fs::path(".") : dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            copies.push_back(entry.path());
    }
    std::sort(copies.begin(), copies.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() > b.filename(); });
    // The list runs from newest to oldest, so what lies past the limit is oldest. With a limit of
    // 3 and five copies, indexes 3 and 4 are removed.
    for (size_t i = kKeepCorruptFiles; i < copies.size(); ++i)
        fs::remove(copies[i], ec);
}

// Asks for a write and returns the text only when WriteNow runs at once; an empty result means the
// write was refused, held or left for the barrier. With AutoSaveData off, unforced changes stay in
// memory until a forced or manual save.
std::string PrefsManager::SaveSaveFile(bool force) {
    if (!AutoSaveData && !force)
        return "";
    Model();
    ++stats_.requests;
    // Holds are tested before the barrier, so a held request does not set pending_ and the frame's
    // end cannot write a half-finished group of changes.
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

std::string PrefsManager::WriteNow() {
    pending_ = false;
    // Deferred texts go into the model first; otherwise the JSON below would miss them while the
    // revision was marked as written.
    MakeLaterEntries();
    Model();
    std::error_code ec;
    // Comparing revisions spares building the JSON text. A changed cipher object or a file that
    // has vanished still forces a write, even though the data is the same.
    if (writtenRevision_ == revision_ && onDisk_ && onDiskHelper_ == encryptionHelper_.get() &&
        fs::exists(SavePath(), ec)) {
        // Nothing changed since the file was written: it already holds exactly this.
        ++stats_.skippedWrites;
        return *onDisk_;
    }
    std::string text = ToJson(Model());
    WriteToSaveFile(text);
    // WriteToSaveFile does not throw for a failed write but clears onDisk_, so a set onDisk_ is
    // the sign of success here.
    if (onDisk_)
        writtenRevision_ = revision_;
    return text;
}

// Stores a maker instead of a text, so costly text is built once per write rather than once per
// change. A newer maker for the same key replaces the older: three calls in one frame run just the
// last. The revision rises here because MakeLaterEntries does not raise it.
void PrefsManager::SetStringLater(const std::string& key, TextMaker make) {
    Model();
    later_[key] = std::move(make);
    ++revision_;
    SaveSaveFile(false);
}

void PrefsManager::MakeLaterEntries() {
    if (later_.empty())
        return;
    // The map is moved out first, so a maker that calls SetStringLater adds to a fresh later_ and
    // does not disturb this loop.
    auto makers = std::move(later_);
    later_.clear();
    // An empty maker, or one that returns nothing, leaves the stored value of the key as it is.
    for (auto& [key, make] : makers)
        if (std::optional<std::string> text = make ? make() : std::nullopt)
            Model().UpdateOrAddData(key, *text);
}

std::string PrefsManager::GetDataAsString() {
    MakeLaterEntries();
    return ToJson(Model());
}

// Writes without waiting for the barrier and whatever AutoSaveData says; only an open hold delays
// it.
std::string PrefsManager::ManualySave() {
    if (holds_ > 0) {
        heldWrite_ = true;
        return "";
    }
    ++stats_.requests;
    return WriteNow();
}

void PrefsManager::WriteToSaveFile(const std::string& text) {
    const std::string path = SavePath();
    std::error_code ec;
    // Catches what the revision check in WriteNow cannot: deleting a key that is not there raises
    // revision_ yet gives the same text.
    if (onDisk_ && onDiskHelper_ == encryptionHelper_.get() && *onDisk_ == text && fs::exists(path, ec)) {
        ++stats_.skippedWrites;
        return;
    }
    // From here the file's state is in doubt, so no revision counts as written until the write has
    // succeeded.
    writtenRevision_.reset();
    bool ok = false;
    std::string failure = "unknown failure";
    std::exception_ptr thrown;
    try {
        const fs::path dir = fs::path(path).parent_path();
        if (!dir.empty())
            fs::create_directories(dir);
        std::string bytes = encryptionHelper_ ? encryptionHelper_->Encode(text) : text;
        WriteFileAtomically(path, bytes);
        ok = true;
    } catch (const std::exception& e) {
        failure = e.what();
        thrown = std::current_exception();
    } catch (...) {
        thrown = std::current_exception();
    }
    if (ok) {
        onDisk_ = text;
        onDiskHelper_ = encryptionHelper_.get();
        unsynced_ = true;
        ++stats_.writes;
        if (failing_) {
            failing_ = false;
            lastFailure_.clear();
            LogUtil::LogWarning("PrefsManager: the save file is written again");
        }
        retryDelay_ = 1;
        retryIn_ = 0;
    } else {
        // Forgetting the text keeps the next try from being skipped as unchanged.
        onDisk_.reset();
        ++stats_.failedWrites;
        // A new failure goes through the guarded call's standard log line; repeats are only counted.
        if (!failing_ || failure != lastFailure_)
            GameUtil::TryCatchAction([&] { std::rethrow_exception(thrown); });
        // Must follow the test above, which needs failing_ and lastFailure_ as they were before
        // this failure.
        NoteWriteFailure(failure);
    }
}

void PrefsManager::NoteWriteFailure(const std::string& reason) {
    const bool fresh = !failing_ || reason != lastFailure_;
    failing_ = true;
    lastFailure_ = reason;
    // Repeats of the same failure are only counted (stats), so a folder that stays read-only does not
    // fill the log.
    if (fresh)
        LogUtil::LogErrorFormat("PrefsManager: the save file cannot be written ({0}); the game keeps "
                                "the data in memory and tries again",
                                reason);
    // The notice goes out for the first failure only; a later good write clears failing_ but not
    // this flag.
    if (!noticeGiven_) {
        noticeGiven_ = true;
        if (auto& notice = FailureNotice())
            notice(reason);
    }
}

// Writes the bytes to a temp file beside the target and renames it over the target, so readers see
// the old file or the new one, never a part. Throws on failure, with the old save untouched.
void PrefsManager::WriteFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    struct stat st {};
    // lstat does not follow links, so a link with this name is removed itself and not what it
    // points to.
    if (::lstat(temp.c_str(), &st) == 0) {
        // Left by an earlier run (or put there by something else): the name is ours to replace.
        std::error_code ec;
        if (S_ISDIR(st.st_mode)) {
            fs::remove_all(temp, ec);
            LogUtil::LogWarningFormat("PrefsManager cleared a directory in the way of saving: {0}",
                                      fs::path(temp).filename().string());
            ++stats_.staleTempCleared;
        } else {
            fs::remove(temp, ec);
        }
        if (ec) {
            errno = ec.value();
            ThrowErrno("clear", temp);
        }
    }
    // O_EXCL makes the open fail if the name exists again after the clearing above, so the bytes
    // go into a newly made file. Mode 0600 limits it to the owner.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        ThrowErrno("open", temp);
    auto fail = [&](const char* what) {
        // close and unlink can change errno, so the first error is saved and put back for
        // ThrowErrno to read.
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = err;
        ThrowErrno(what, temp);
    };
    size_t done = 0;
    // write may take only part of the data. If 4096 of 10000 bytes are taken, the next round
    // starts at 4096 with 5904 left. A call interrupted by a signal is simply repeated.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write");
        }
        done += static_cast<size_t>(n);
    }
    // On the device before it replaces the save: a power cut then leaves the old file or the new one.
    if (::fsync(fd) != 0)
        fail("fsync");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        ThrowErrno("close", temp);
    }
    if (auto& hook = BeforeRename())
        hook(temp);
    // The temp file lies in the same folder, so the rename stays within one file system and
    // replaces the old save in a single step.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        ThrowErrno("rename", temp);
    }
}

// Runs the frame's delayed work: a write or a retry, then the folder flush. With always set, the
// retry ignores the waiting count. An open hold stops both kinds of write, but a flush still owed
// goes ahead.
void PrefsManager::Barrier(bool always) {
    // The failed write has already cleared pending_, so failing_ alone keeps the data due for
    // another try.
    if (failing_ && holds_ == 0) {
        // A failing disk is tried again after a growing wait, not at every frame that changed something.
        if (always || --retryIn_ <= 0) {
            ++stats_.retries;
            WriteNow();
            if (failing_) {
                // From a delay of 1 the waits grow to 2, 4, 8 and so on up to 64 barriers, and
                // stay there until a good write sets the delay back to 1.
                retryDelay_ = std::min(retryDelay_ * 2, kMaxRetryDelay);
                retryIn_ = retryDelay_;
            }
        }
    } else if (pending_ && holds_ == 0) {
        WriteNow();
    }
    // unsynced_ is set by a successful write, so a frame without one costs no flush.
    if (!unsynced_)
        return;
    unsynced_ = false;
    // The file itself was flushed before its rename; the folder makes the rename durable.
    const std::string path = SavePath();
    GameUtil::TryCatchAction([&] {
        std::string dir = fs::path(path).parent_path().string();
        FsyncPath(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY);
    });
    ++stats_.barriers;
}

// Replaces the whole store with a given copy, encoded like the save file. The copy is decoded
// completely before anything changes, so a bad one leaves the store as it was.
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
    // Loads the current file first, so an unreadable one is set aside before the copy replaces it.
    Model();
    // Makers still waiting belong to the old data and would overwrite the copy's values at the
    // next write.
    later_.clear();
    _latestData = std::move(*model);
    ++revision_;
    SaveSaveFile(true);
}

void PrefsManager::DeleteKey(const std::string& key) {
    // A maker still waiting for this key would put it back at the next write, so it is dealt with
    // before the delete. DeleteString does the same.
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
// Deferred entries are made as strings, so this and the uint, float and bool deletes leave later_
// alone.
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
void PrefsManager::DeleteAll() {
    // As in SyncData, the load comes first and the waiting makers are dropped, so none of them
    // refills the emptied store.
    Model();
    later_.clear();
    _latestData = PrefsModel{};
    ++revision_;
    SaveSaveFile(false);
}

} // namespace Kestro::Prefs

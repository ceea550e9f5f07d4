#include "platform/services/device/LocalDeviceBridge.h"

#include <SDL_platform.h>

#include <fstream>
#include <random>
#include <system_error>

#include "util/AppEvents.h"
#include "util/LogUtil.h"

namespace kb::services {
namespace {

// 32 lower-case hex digits, the shape of a phone's device ids.
std::string NewId() {
    std::random_device rd;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id(32, '0');
    for (char& c : id)
        c = "0123456789abcdef"[digit(rd)];
    return id;
}

bool LooksLikeId(const std::string& s) {
    if (s.size() != 32)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

LocalDeviceBridge::LocalDeviceBridge(std::filesystem::path dataFolder, Metadata metadata)
    : folder_(std::move(dataFolder)), metadata_(std::move(metadata)) {
    pauseHook_ = Kestro::AppEvents::AddPause([this](bool paused) {
        if (!paused)
            OnResume();
    });
}

LocalDeviceBridge::~LocalDeviceBridge() {
    Kestro::AppEvents::Remove(pauseHook_);
}

void LocalDeviceBridge::OnResume() {
    Init(isChina_, [this] {
        info_.reset();
        GetDeviceInfo();
    });
}

std::string LocalDeviceBridge::GetChannel(const std::string& keyChannel, const std::string& defaultValue) {
    if (!defaultChannel_.empty())
        return defaultChannel_;
    std::string value = metadata_ ? metadata_(keyChannel) : std::string();
    return value.empty() ? defaultValue : value;
}

void LocalDeviceBridge::GetIDFAPremission(std::function<void()> onFinish) {
    if (onFinish)
        onFinish();
}

void LocalDeviceBridge::Init(bool isChina, std::function<void()> onFinish) {
    isChina_ = isChina;
    ++initCount_;
    DeviceId();
    GetDeviceInfo();
    if (onFinish)
        onFinish();
}

platform::DeviceInfo LocalDeviceBridge::GetDeviceInfo() {
    if (info_)
        return *info_;
    platform::DeviceInfo info;
    info.brand = "desktop";
    info.model = SDL_GetPlatform();
    info.deviceId = DeviceId();
    info.idfv = info.deviceId;
    // A desktop has no advertising identifier; the app's metadata may name one (a tester's stand-in
    // for a phone, e.g. the zeros of a player who limited ad tracking).
    if (metadata_)
        info.gaid = metadata_("ADVERTISING_ID");
    info_ = info;
    // Logged when read, not at every look-up: the analytics wrapper asks for it with every event. The
    // id is also the new player's token, so it is masked.
    Kestro::LogUtil::LogFormat("DeviceInfo: {{\"brand\":\"{0}\",\"deviceId\":\"{1}\",\"model\":\"{2}\"}}",
                               info.brand, Kestro::LogUtil::Mask(info.deviceId), info.model);
    return info;
}

std::string LocalDeviceBridge::GetDeviceIdfa() {
    return DeviceId();
}

const std::string& LocalDeviceBridge::DeviceId() {
    if (!deviceId_.empty())
        return deviceId_;
    auto path = folder_ / kFileName;
    {
        std::ifstream in(path);
        std::string line;
        if (in && std::getline(in, line) && LooksLikeId(line))
            return deviceId_ = line;
        if (in)
            Kestro::LogUtil::LogWarningFormat("device id: {0} holds no id; a new one replaces it",
                                              path.string());
    }
    deviceId_ = NewId();
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    auto tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << deviceId_ << '\n';
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec)
        Kestro::LogUtil::LogErrorFormat("device id: {0} could not be written: {1}", path.string(),
                                        ec.message());
    return deviceId_;
}

} // namespace kb::services

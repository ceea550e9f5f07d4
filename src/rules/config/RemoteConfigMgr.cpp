/*
 * Fetches configuration from the platform's remote service and looks values up under a key built
 * from the package id. Init creates the source and starts a chain of callbacks: settings, fetch,
 * then activation if the fetch succeeded. Lookups don't wait for that chain, so a caller that
 * needs fetched values reads them from onFinish. Until Init has run there is no source, and
 * defaults set by then are dropped.
 */
#include "rules/config/RemoteConfigMgr.h"

#include "defs/App.h"
#include "defs/platform/RemoteConfigService.h"
#include "util/LogUtil.h"

namespace kb {

using platform::FetchStatus;
using platform::RemoteConfigService;

void ModelCloud::Init(std::function<void()> onFinish) {
    Kestro::app().remoteConfig.Get().SetConfigSettings(kFetchTimeoutMs, 0, [onFinish] {
        Kestro::app().remoteConfig.Get().FetchAsync(0, [onFinish] {
            auto& service = Kestro::app().remoteConfig.Get();
            switch (service.LastFetchStatus()) {
            case FetchStatus::Success:
                // Activation takes over onFinish here; a break instead of the return would also
                // reach the call below and run it twice.
                service.ActivateAsync(onFinish);
                return;
            case FetchStatus::Failure:
                // Offline is the normal start of a phone game (and of a build with no address):
                // the stored or built-in values apply.
                Kestro::LogUtil::LogFormat("remote config not fetched ({0}); the stored values apply",
                                           service.LastFetchFailure());
                break;
            case FetchStatus::Pending:
                Kestro::LogUtil::LogWarning("remote config fetch still pending");
                break;
            }
            if (onFinish)
                onFinish();
        });
    });
}

std::string ModelCloud::GetValue(const std::string& key) {
    return Kestro::app().remoteConfig.Get().GetValue(key);
}

void ModelCloud::SetDefaultValue(const std::map<std::string, std::string>& defaults) {
    Kestro::app().remoteConfig.Get().SetDefaults(defaults);
}

void RemoteConfigMgr::Init(std::function<void()> onFinish) {
    source_ = RemoterFactory::CreateRemoter();
    source_->Init(std::move(onFinish));
}

std::string RemoteConfigMgr::ConfigKey(const std::string& customPix) const {
    std::string key = packageId_;
    for (char& c : key)
        if (c == '.')
            c = '_';
    // With package id "com.kestro.blocks" and customPix "_100" the key is
    // "com_kestro_blocks_cfg_100"; dots in customPix would stay.
    return key + "_cfg" + customPix;
}

std::optional<std::string> RemoteConfigMgr::GetConfigJson(const std::string& customPix) {
    if (!source_)
        return std::nullopt;
    return source_->GetValue(ConfigKey(customPix));
}

void RemoteConfigMgr::SetDefaultValue(const std::map<std::string, std::string>& defaults) {
    if (source_)
        source_->SetDefaultValue(defaults);
}

} // namespace kb

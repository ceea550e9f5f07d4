#pragma once
// Web pages opened from windows: a link button's custom data names an entry of the link table (the
// product configuration's "linkDic", installed by the configuration layer), and the address is opened
// in the system browser. Only http and https addresses are ever handed to the browser; anything else
// (file:, javascript:, intent:, a custom scheme ...) is refused and logged, because the table can come
// from the remote configuration.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kb::platform {

class Links {
public:
    using Table = std::map<std::string, std::string, std::less<>>;
    // Opens a checked address in the browser; false when it could not. The window framework installs
    // one that calls SDL_OpenURL.
    using Opener = std::function<bool(const std::string& url)>;

    static void SetTable(Table table);
    // The address for a link key, or "" when the key is empty or unknown.
    static std::string GetLinkUrl(std::string_view key);

    static void SetOpener(Opener opener);
    // True when `url` is an http or https address with a host and no spaces or control characters.
    static bool IsWebAddress(std::string_view url);
    // Refuses (and logs) anything but a web address; otherwise hands it to the opener.
    static bool OpenURL(const std::string& url);
    // GetLinkUrl then OpenURL; nothing (and no log) for an empty or unknown key.
    static bool OpenLink(std::string_view key);
};

} // namespace kb::platform

#pragma once
// Paths built from names the game did not write itself (a bundle manifest, a configuration, a download)
// are checked here before anything is written to them: the name must stay inside its folder.
#include <optional>
#include <string>
#include <string_view>

namespace Kestro {

class SafePath {
public:
    // `folder` joined with the relative `name`, or nothing when the result would leave the folder: an
    // empty name, an absolute one, a ".." part, a NUL byte, or a link inside the folder that leads out
    // of it. A refusal is logged once here, naming `what` the name is ("bundle", "download" ...).
    static std::optional<std::string> Inside(const std::string& folder, std::string_view name,
                                             std::string_view what);
    // The same check without the log line; `why` says what is wrong.
    static std::optional<std::string> Check(const std::string& folder, std::string_view name,
                                            std::string* why = nullptr);
};

} // namespace Kestro

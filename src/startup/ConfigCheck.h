#pragma once
// Whether decoded configuration tables can make a game at all. A file can decode and still hold no
// shapes for a mode, no score bands to draw them by or no levels; start-up refuses such tables the same
// way as a missing file, instead of opening a board that is over at once.
#include <string>

namespace kestro {
class GameConfigAll;
}

namespace kb {

class ConfigCheck {
public:
    // "" when the tables can make a game, otherwise what is missing ("no shapes for Normal", ...).
    static std::string WhyUnplayable(const kestro::GameConfigAll& config);
};

} // namespace kb

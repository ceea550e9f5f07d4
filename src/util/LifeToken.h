#pragma once
// The one lifetime token of the game. An owner keeps a LifeToken; callbacks, timers and routines that
// must not outlive it hold the weak handle alive() and check it before they touch the owner. The
// handle expires when the owner is destroyed, or earlier when the owner calls End() (a destructor that
// must stop its callbacks before its members go).
#include <memory>

namespace Kestro {

// A handle whose expiry means "the owner was destroyed". Copies share the owner.
using OwnerRef = std::weak_ptr<const void>;

class LifeToken {
public:
    LifeToken() = default;
    // A copied or moved owner is another object at another address: it gets a life of its own, and
    // the handles of the one it came from stay tied to that one.
    LifeToken(const LifeToken&) {}
    LifeToken(LifeToken&&) noexcept {}
    LifeToken& operator=(const LifeToken&) { return *this; }
    LifeToken& operator=(LifeToken&&) noexcept { return *this; }

    OwnerRef alive() const { return life_; }
    // Expires every handle now; later handles are born expired.
    void End() { life_.reset(); }
    bool ended() const { return !life_; }

private:
    std::shared_ptr<const void> life_ = std::make_shared<char>(0);
};

} // namespace Kestro

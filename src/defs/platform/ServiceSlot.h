#pragma once
// One installed service of an interface, or the interface's default. Start-up installs the real
// services; until their issues land the defaults (below each interface) answer at once. Main thread only.
#include <memory>

namespace kb::platform {

template <class I, class Default> class ServiceSlot {
public:
    static I& Get() {
        static Default fallback;
        if (auto& s = Slot())
            return *s;
        return fallback;
    }
    // nullptr goes back to the default.
    static void Set(std::shared_ptr<I> service) { Slot() = std::move(service); }
    static bool IsSet() { return Slot() != nullptr; }

private:
    static std::shared_ptr<I>& Slot() {
        static std::shared_ptr<I> s;
        return s;
    }
};

} // namespace kb::platform

#pragma once
// One installed service of an interface, or the interface's default. A slot is a member of the app
// context (defs/App.h); start-up installs the real services, until then (and in tests that install
// none) the default answers at once. Main thread only.
#include <memory>

namespace kb::platform {

template <class I, class Default> class ServiceSlot {
public:
    I& Get() {
        if (service_)
            return *service_;
        if (!fallback_)
            fallback_ = std::make_unique<Default>();
        return *fallback_;
    }
    // nullptr goes back to the default.
    void Set(std::shared_ptr<I> service) { service_ = std::move(service); }
    bool IsSet() const { return service_ != nullptr; }

private:
    std::shared_ptr<I> service_;
    std::unique_ptr<I> fallback_;
};

} // namespace kb::platform

#pragma once
// One installed service of an interface, or the interface's default. A slot is a member of the app
// context (defs/App.h); start-up installs the real services, until then (and in tests that install
// none) the default answers at once. Main thread only.
//
// A slot may also hold a maker instead of a service: the service is made at the first Get, from what
// the context has by then (a service made from the key configuration's settings, say), so the order in
// which start-up fills the slots does not matter.
#include <functional>
#include <memory>

namespace kb::platform {

template <class I, class Default> class ServiceSlot {
public:
    I& Get() {
        if (!service_ && maker_) {
            auto make = std::move(maker_);
            maker_ = nullptr;
            service_ = make(); // nullptr: the default answers
        }
        if (service_)
            return *service_;
        if (!fallback_)
            fallback_ = std::make_unique<Default>();
        return *fallback_;
    }
    // nullptr goes back to the default.
    void Set(std::shared_ptr<I> service) {
        service_ = std::move(service);
        maker_ = nullptr;
    }
    // The service is made by `maker` at the first Get (once); a later Set or SetMaker replaces it.
    void SetMaker(std::function<std::shared_ptr<I>()> maker) {
        service_.reset();
        maker_ = std::move(maker);
    }
    bool IsSet() const { return service_ != nullptr || maker_ != nullptr; }

private:
    std::shared_ptr<I> service_;
    std::function<std::shared_ptr<I>()> maker_;
    std::unique_ptr<I> fallback_;
};

} // namespace kb::platform

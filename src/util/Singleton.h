#pragma once
// Process-wide singletons. Singleton<T> makes its instance on first access (T may keep its
// constructor private and befriend Singleton<T>); Destroy() forgets it so the next access makes a
// new one. SimpleSingleton<T> makes its instance as soon as the class is first used.
#include <memory>

namespace Kestro {

template <class T> class Singleton {
public:
    static T& Instance() {
        auto& slot = Slot();
        if (!slot) slot.reset(new T());
        return *slot;
    }
    static T& GetSingleton() { return Instance(); }
    static bool HasInstance() { return Slot() != nullptr; }
    static void Destroy() { Slot().reset(); }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> _instance;
        return _instance;
    }
};

template <class T> class SimpleSingleton {
public:
    static T& GetSingleton() {
        static T instance;
        return instance;
    }

protected:
    SimpleSingleton() = default;
    ~SimpleSingleton() = default;
};

} // namespace Kestro

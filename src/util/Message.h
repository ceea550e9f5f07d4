#pragma once
// The message bus: one process-wide registry from a message key to its ordered listeners. A key is an
// enumeration value together with its enumeration type, so value 0 of two enumerations are two keys.
// A listener's identity is (owning object, member function): a listener made again from the same
// object and function equals the one registered before, which is how a component removes what it
// added. Main thread only.
#include <any>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Kestro {

using MsgPayload = std::any;

class MsgListener {
public:
    using Fn = std::function<void(const MsgPayload&)>;

    MsgListener() = default;

    // A listener bound to obj->method(payload).
    template <class Obj> MsgListener(Obj* obj, void (Obj::*method)(const MsgPayload&)) : owner_(obj) {
        SetMethodId(method);
        fn_ = [obj, method](const MsgPayload& p) { (obj->*method)(p); };
    }
    // A listener bound to obj->method() (the payload is ignored).
    template <class Obj> MsgListener(Obj* obj, void (Obj::*method)()) : owner_(obj) {
        SetMethodId(method);
        fn_ = [obj, method](const MsgPayload&) { (obj->*method)(); };
    }
    // A free callable with an explicit identity: (owner, tag) play the part of (object, function).
    MsgListener(const void* owner, std::string tag, Fn fn) : owner_(owner), id_(std::move(tag)), fn_(std::move(fn)) {}

    void operator()(const MsgPayload& payload) const {
        if (fn_) fn_(payload);
    }
    bool operator==(const MsgListener& other) const { return owner_ == other.owner_ && id_ == other.id_; }
    const void* Owner() const { return owner_; }

private:
    template <class M> void SetMethodId(M method) {
        id_.assign(typeid(M).name());
        id_.push_back('#');
        char bytes[sizeof(M)];
        std::memcpy(bytes, &method, sizeof(M));
        id_.append(bytes, sizeof(M));
    }

    const void* owner_ = nullptr;
    std::string id_;
    Fn fn_;
};

class Message {
public:
    struct Key {
        std::type_index type;
        long long value;
        bool operator==(const Key& o) const { return type == o.type && value == o.value; }
    };

    template <class E> static Key KeyOf(E e) {
        static_assert(std::is_enum_v<E>, "message keys are enumeration values");
        return Key{std::type_index(typeid(E)), static_cast<long long>(e)};
    }

    template <class E> static void AddListener(E key, MsgListener listener) { Add(KeyOf(key), std::move(listener)); }
    template <class E> static void RemoveListener(E key, const MsgListener& listener) { Remove(KeyOf(key), listener); }
    template <class E> static void Send(E key, const MsgPayload& payload = {}) { Dispatch(KeyOf(key), payload); }

    static void Add(const Key& key, MsgListener listener);
    static void Remove(const Key& key, const MsgListener& listener);
    static void Dispatch(const Key& key, const MsgPayload& payload);
    // Number of registrations under a key (0 when the key has none or no entry).
    static size_t ListenerCount(const Key& key);
    static bool HasEntry(const Key& key);

private:
    struct KeyHash {
        size_t operator()(const Key& k) const { return k.type.hash_code() * 31u ^ std::hash<long long>()(k.value); }
    };
    using List = std::vector<MsgListener>;
    static std::unordered_map<Key, std::shared_ptr<const List>, KeyHash>& Registry();
};

} // namespace Kestro

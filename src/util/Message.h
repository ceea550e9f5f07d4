#pragma once
// The message bus: one process-wide registry from a message key to its ordered listeners. A key is an
// enumeration value together with its enumeration type, so value 0 of two enumerations are two keys.
// What a key carries is fixed at compile time by MsgPayloadOf, specialised beside the key's enumeration
// (nothing unless it says otherwise): Send<K>(payload) and a listener of K both take that type, so a
// sender and a listener cannot disagree, and a listener is made for one key and registered under it.
// A listener's identity is (key, owning object, member function or tag): a listener made again from
// the same parts equals the one registered before, which is how a component removes what it added.
// Main thread only.
#include <concepts>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kestro {

// What message K carries: void (nothing) unless specialised beside K's enumeration.
template <auto K> struct MsgPayloadOf { using type = void; };
template <auto K> using MsgPayloadT = typename MsgPayloadOf<K>::type;

template <auto K>
concept MsgKey = std::is_enum_v<decltype(K)>;

struct MsgKeyId {
    std::type_index type;
    long long value;
    bool operator==(const MsgKeyId& o) const { return type == o.type && value == o.value; }
};

class MsgListener {
public:
    MsgListener() = default;
    bool operator==(const MsgListener& other) const {
        return key_ == other.key_ && owner_ == other.owner_ && id_ == other.id_;
    }
    const void* Owner() const { return owner_; }

private:
    friend class Message;
    using Fn = std::function<void(const void* payload)>;
    MsgListener(MsgKeyId key, const void* owner, std::string id, Fn fn)
        : key_(key), owner_(owner), id_(std::move(id)), fn_(std::move(fn)) {}
    void operator()(const void* payload) const {
        if (fn_)
            fn_(payload);
    }

    MsgKeyId key_{std::type_index(typeid(void)), 0};
    const void* owner_ = nullptr;
    std::string id_;
    Fn fn_;
};

class Message {
public:
    using Key = MsgKeyId;

    template <class E> static Key KeyOf(E e) {
        static_assert(std::is_enum_v<E>, "message keys are enumeration values");
        return Key{std::type_index(typeid(E)), static_cast<long long>(e)};
    }

    // Sends K to its listeners, which read the payload during the call.
    template <auto K>
    requires MsgKey<K> && std::is_void_v<MsgPayloadT<K>>
    static void Send() { Dispatch(KeyOf(K), nullptr); }
    template <auto K>
    requires MsgKey<K> &&(!std::is_void_v<MsgPayloadT<K>>)static void Send(const MsgPayloadT<K>& payload) {
        Dispatch(KeyOf(K), &payload);
    }

    // A listener of K: fn(payload) or fn() (the payload left unread), known by (owner, tag).
    template <auto K, class Fn>
    requires MsgKey<K>
    static MsgListener Listener(const void* owner, std::string tag, Fn fn) {
        return MsgListener(KeyOf(K), owner, "#" + std::move(tag), Wrap<K>(std::move(fn)));
    }
    // A listener of K bound to obj->method(payload) or obj->method(), known by (obj, method).
    template <auto K, class Obj, class Method>
    requires MsgKey<K> && std::is_member_function_pointer_v<Method>
    static MsgListener Listener(Obj* obj, Method method) {
        return MsgListener(KeyOf(K), obj, MethodId(method), WrapMethod<K>(obj, method));
    }

    template <auto K, class... Parts> static void AddListener(Parts&&... parts) {
        Add(Listener<K>(std::forward<Parts>(parts)...));
    }
    template <auto K, class Obj, class Method>
    requires std::is_member_function_pointer_v<Method>
    static void RemoveListener(Obj* obj, Method method) { Remove(Listener<K>(obj, method)); }
    template <auto K> static void RemoveListener(const void* owner, std::string tag) {
        Remove(MsgListener(KeyOf(K), owner, "#" + std::move(tag), {}));
    }

    // Under the key the listener was made for.
    static void Add(MsgListener listener);
    static void Remove(const MsgListener& listener);
    // Number of registrations under a key (0 when the key has none or no entry).
    static size_t ListenerCount(const Key& key);
    static bool HasEntry(const Key& key);

private:
    template <auto K, class Fn> static MsgListener::Fn Wrap(Fn fn) {
        using P = MsgPayloadT<K>;
        if constexpr (std::is_void_v<P>) {
            static_assert(std::is_invocable_v<const Fn&>,
                          "this message carries nothing: its listener takes nothing");
            return [fn = std::move(fn)](const void*) { fn(); };
        } else if constexpr (std::is_invocable_v<const Fn&, const P&>) {
            return [fn = std::move(fn)](const void* p) { fn(*static_cast<const P*>(p)); };
        } else {
            static_assert(std::is_invocable_v<const Fn&>,
                          "a listener takes the payload type its message declares, or nothing");
            return [fn = std::move(fn)](const void*) { fn(); };
        }
    }
    template <auto K, class Obj, class Method> static MsgListener::Fn WrapMethod(Obj* obj, Method method) {
        using P = MsgPayloadT<K>;
        if constexpr (std::is_invocable_v<Method, Obj*>) {
            return [obj, method](const void*) { (obj->*method)(); };
        } else {
            static_assert(!std::is_void_v<P> && std::is_invocable_v<Method, Obj*, const P&>,
                          "a listener takes the payload type its message declares, or nothing");
            return [obj, method](const void* p) { (obj->*method)(*static_cast<const P*>(p)); };
        }
    }
    template <class M> static std::string MethodId(M method) {
        std::string id(typeid(M).name());
        id.push_back('#');
        char bytes[sizeof(M)];
        std::memcpy(bytes, &method, sizeof(M));
        id.append(bytes, sizeof(M));
        return id;
    }

    static void Dispatch(const Key& key, const void* payload);

    struct KeyHash {
        size_t operator()(const Key& k) const { return k.type.hash_code() * 31u ^ std::hash<long long>()(k.value); }
    };
    using List = std::vector<MsgListener>;
    static std::unordered_map<Key, std::shared_ptr<const List>, KeyHash>& Registry();
};

} // namespace Kestro

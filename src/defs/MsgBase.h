#pragma once
// Base of the message classes that travel as payloads on the bus. Each class has one shared instance
// (inst()); a sender fills its fields and sends the instance itself, so listeners get a pointer to it
// (T*) and must read the fields during the call: the next send overwrites them.
#include <any>

#include "defs/MsgType.h"
#include "util/Message.h"

namespace kb {

template <class T> class MsgBase {
public:
    // The one shared instance, made on first use.
    static T& inst() {
        static T instance;
        return instance;
    }
    // Sends the shared instance as the payload under msgType.
    void Send(MsgType msgType) { Kestro::Message::Send(msgType, Kestro::MsgPayload(static_cast<T*>(this))); }

    // The message carried by a payload, or nullptr when the payload is something else.
    static T* From(const Kestro::MsgPayload& payload) {
        if (auto p = std::any_cast<T*>(&payload))
            return *p;
        return nullptr;
    }

protected:
    MsgBase() = default;
    ~MsgBase() = default;
    MsgBase(const MsgBase&) = delete;
    MsgBase& operator=(const MsgBase&) = delete;
};

} // namespace kb

#pragma once
// Base of the message classes that travel as payloads on the bus. Each class has one shared instance
// (inst()); a sender fills its fields and sends the instance itself, so listeners get a reference to it
// and must read the fields during the call: the next send overwrites them.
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

protected:
    MsgBase() = default;
    ~MsgBase() = default;
    MsgBase(const MsgBase&) = delete;
    MsgBase& operator=(const MsgBase&) = delete;
};

} // namespace kb

#pragma once
// Base of the message classes that travel as payloads on the bus. Each class has one shared instance
// (inst()), owned by the app context; a sender fills its fields and sends the instance itself, so
// listeners get a reference to it and must read the fields during the call: the next send overwrites
// them. A message class befriends Kestro::App, which makes its instance on first use.
#include "defs/App.h"
#include "defs/MsgType.h"
#include "util/Message.h"

namespace kb {

template <class T> class MsgBase {
public:
    // The context's one instance, made on first use.
    static T& inst() { return Kestro::app().Get<T>(); }

protected:
    MsgBase() = default;
    ~MsgBase() = default;
    MsgBase(const MsgBase&) = delete;
    MsgBase& operator=(const MsgBase&) = delete;
};

} // namespace kb

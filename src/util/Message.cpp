#include "util/Message.h"

namespace Kestro {

// Each key's list is an immutable snapshot replaced on every change, so a dispatch walks the list as
// it was when Send began while listeners add and remove freely.
std::unordered_map<Message::Key, std::shared_ptr<const Message::List>, Message::KeyHash>& Message::Registry() {
    static std::unordered_map<Key, std::shared_ptr<const List>, KeyHash> registry;
    return registry;
}

void Message::Add(MsgListener listener) {
    auto& slot = Registry()[listener.key_];
    auto next = slot ? std::make_shared<List>(*slot) : std::make_shared<List>();
    next->push_back(std::move(listener));
    slot = std::move(next);
}

void Message::Remove(const MsgListener& listener) {
    auto it = Registry().find(listener.key_);
    if (it == Registry().end() || !it->second)
        return;
    const List& list = *it->second;
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i] == listener) {
            auto next = std::make_shared<List>(list);
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            it->second = std::move(next);
            return;
        }
    }
}

void Message::Dispatch(const Key& key, const void* payload) {
    auto it = Registry().find(key);
    if (it == Registry().end() || !it->second || it->second->empty())
        return;
    std::shared_ptr<const List> snapshot = it->second;
    for (const auto& listener : *snapshot)
        listener(payload);
}

size_t Message::ListenerCount(const Key& key) {
    auto it = Registry().find(key);
    return it == Registry().end() || !it->second ? 0 : it->second->size();
}

bool Message::HasEntry(const Key& key) {
    return Registry().count(key) != 0;
}

} // namespace Kestro

#pragma once
// The game's own small list helpers (first, last and count that never throw).
#include <vector>

namespace kb {

class ExtendList {
public:
    template <class T> static bool IsNullOrEmpty(const std::vector<T>* list) {
        return !list || list->empty();
    }
    template <class T> static bool IsNullOrEmpty(const std::vector<T>& list) { return list.empty(); }
    // First or last element, or the element type's default for an absent or empty list.
    template <class T> static T front(const std::vector<T>* list) {
        return IsNullOrEmpty(list) ? T{} : list->front();
    }
    template <class T> static T front(const std::vector<T>& list) { return front(&list); }
    template <class T> static T back(const std::vector<T>* list) {
        return IsNullOrEmpty(list) ? T{} : list->back();
    }
    template <class T> static T back(const std::vector<T>& list) { return back(&list); }
    template <class T> static int size(const std::vector<T>* list) {
        return list ? static_cast<int>(list->size()) : 0;
    }
    template <class T> static int size(const std::vector<T>& list) { return static_cast<int>(list.size()); }
};

} // namespace kb

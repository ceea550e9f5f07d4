#pragma once
// Map and list helpers. Lists may be passed by pointer where "nothing" is a possible value.
#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/LogUtil.h"
#include "util/Random.h"

namespace Kestro {

class CollectionsExtension {
public:
    // The value under key, or the value type's default when the map is absent, empty or lacks it.
    template <class Map, class Key> static typename Map::mapped_type TryGet(const Map* map, const Key& key) {
        if (!map || map->empty())
            return typename Map::mapped_type{};
        auto it = map->find(key);
        return it == map->end() ? typename Map::mapped_type{} : it->second;
    }
    template <class Map, class Key> static typename Map::mapped_type TryGet(const Map& map, const Key& key) {
        return TryGet(&map, key);
    }
    // The value under key, or defaultValue when the key is missing (or the map absent).
    template <class Map, class Key, class V>
    static typename Map::mapped_type TryGet(const Map* map, const Key& key, V&& defaultValue) {
        if (!map)
            return std::forward<V>(defaultValue);
        auto it = map->find(key);
        return it == map->end() ? typename Map::mapped_type(std::forward<V>(defaultValue)) : it->second;
    }
    template <class Map, class Key, class V>
    static typename Map::mapped_type TryGet(const Map& map, const Key& key, V&& defaultValue) {
        return TryGet(&map, key, std::forward<V>(defaultValue));
    }

    // Replaces the value of an existing key, else adds the pair.
    template <class Map, class Key, class V> static void TrySet(Map& map, Key&& key, V&& value) {
        map.insert_or_assign(std::forward<Key>(key), std::forward<V>(value));
    }

    // True for an absent (null pointer) or empty sequence.
    template <class Seq> static bool IsNullOrEmpty(const Seq& sequence) {
        if constexpr (std::is_pointer_v<Seq>)
            return !sequence || sequence->empty();
        else
            return sequence.empty();
    }

    // The element at a random index in [0, count) of the shared random source. An empty list is a
    // caller's fault: it is logged and gives the element type's default.
    template <class T> static T GetRandomItem(const std::vector<T>& list) {
        if (list.empty()) {
            LogUtil::LogError("CollectionsExtension.GetRandomItem: the list is empty");
            return T{};
        }
        return list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
    }

    // count elements from index on, or up to the end when index + count reaches past it. An index at
    // or past the end, or a count of 0 or less, gives no elements; a negative index counts from 0.
    template <class T> static std::vector<T> GetRangeSafe(const std::vector<T>& list, int index, int count) {
        if (index < 0)
            index = 0;
        if (count <= 0 || static_cast<size_t>(index) >= list.size())
            return {};
        size_t end = std::min(list.size(), static_cast<size_t>(index) + static_cast<size_t>(count));
        return std::vector<T>(list.begin() + index, list.begin() + static_cast<std::ptrdiff_t>(end));
    }

    // Shuffles in place: every position i, first to last, swaps with an index drawn from the whole list.
    // This is the game's long-standing shuffle, not Fisher-Yates (which draws only from the positions not
    // yet visited); a given seed keeps giving the order it always gave.
    template <class T> static std::vector<T>& RandomList(std::vector<T>& list) {
        const int count = static_cast<int>(list.size());
        for (int i = 0; i < count; ++i) {
            int j = Random::Range(0, count);
            std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        }
        return list;
    }
};

} // namespace Kestro

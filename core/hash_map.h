// CHashMap<K, V>: the program's chained hash map with a fixed table of 200 buckets. Every entry
// carries a serial, unique and increasing in order of insertion, that serves as the iteration
// cursor:
//
//   std::int32_t cursor = map.first();
//   while (cursor != 0) map.next(cursor, &key, &value);
//
// Iteration runs bucket by bucket (0 to 199) and along each chain, oldest entry first. String
// keys are CByteStringBuf<N> and hash by the sum of their bytes; integer and handle keys by their
// low 32 bits. The map owns its entries and copies keys and values in and out.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/byte_string.h"

inline constexpr std::int32_t HASH_BUCKETS = 200;

inline std::int32_t hashString(const CByteString& key) {
  std::uint32_t h = 0;
  const char* bytes = key.data();
  for (std::int32_t i = 0; i < key.length(); ++i) {
    h = (h + static_cast<std::uint8_t>(bytes[i])) % HASH_BUCKETS;
  }
  return static_cast<std::int32_t>(h);
}

inline std::int32_t hashInt(std::uint32_t key) {
  return static_cast<std::int32_t>(key % HASH_BUCKETS);
}

// How a key type is passed, hashed and compared.
template <typename K>
struct CHashKey {
  static_assert(std::is_integral_v<K> || std::is_enum_v<K> || std::is_pointer_v<K>,
                "keys are strings, integers or handles");
  using Arg = K;
  static K probe(K key) { return key; }
  static std::int32_t hash(K key) {
    if constexpr (std::is_pointer_v<K>) {
      return hashInt(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key)));
    } else {
      return hashInt(static_cast<std::uint32_t>(key));
    }
  }
  static bool equal(const K& stored, K key) { return stored == key; }
};

template <std::int32_t N>
struct CHashKey<CByteStringBuf<N>> {
  using Arg = const CByteString&;
  // A key is stored cut at N bytes, so a longer key is looked up by the same cut: otherwise it
  // could never be found again and every insert would add another entry.
  static CByteString probe(const CByteString& key) { return key.left(N); }
  static std::int32_t hash(const CByteString& key) { return hashString(key); }
  static bool equal(const CByteStringBuf<N>& stored, const CByteString& key) {
    return stored.compare(key) == 0;
  }
};

template <typename K, typename V>
class CHashMap {
  using Traits = CHashKey<K>;

 public:
  using KeyArg = typename Traits::Arg;

  CHashMap() = default;
  CHashMap(const CHashMap&) = delete;
  CHashMap& operator=(const CHashMap&) = delete;
  ~CHashMap() {
    clear();
    delete spare;
  }

  // True, and the value copied to out when out is not null, when the key is present.
  bool find(KeyArg key, V* out) const {
    const Entry* entry = lookup(Traits::probe(key));
    if (entry == nullptr) return false;
    if (out != nullptr) *out = entry->value;
    return true;
  }

  void insertOrReplace(KeyArg key, const V& value) {
    counter = nextSerial();
    const auto probe = Traits::probe(key);
    if (Entry* entry = lookup(probe)) {
      entry->value = value;
      return;
    }
    Entry* entry = new Entry(key, value, counter);
    Entry** link = &buckets[Traits::hash(probe)];
    while (*link != nullptr) link = &(*link)->next;
    *link = entry;
  }

  void remove(KeyArg key) {
    const auto probe = Traits::probe(key);
    for (Entry** link = &buckets[Traits::hash(probe)]; *link != nullptr; link = &(*link)->next) {
      Entry* entry = *link;
      if (Traits::equal(entry->key, probe)) {
        *link = entry->next;
        if (current == entry) current = nullptr;
        delete entry;
        return;
      }
    }
  }

  // The stored value, to change in place. The key must be present (test with find first); for
  // an absent key this is a stand-alone default value that belongs to no entry.
  V& get(KeyArg key) {
    if (Entry* entry = lookup(Traits::probe(key))) return entry->value;
    delete spare;
    spare = new V();
    return *spare;
  }

  void clear() {
    for (Entry*& head : buckets) {
      while (head != nullptr) {
        Entry* entry = head;
        head = entry->next;
        delete entry;
      }
    }
    current = nullptr;
  }

  // Starts an iteration: the serial of the first entry, 0 when the map is empty.
  std::int32_t first() {
    for (std::int32_t b = 0; b < HASH_BUCKETS; ++b) {
      if (buckets[b] != nullptr) {
        position = b;
        current = buckets[b];
        cursorSerial = current->serial;
        return cursorSerial;
      }
    }
    current = nullptr;
    cursorSerial = 0;
    return 0;
  }

  // Copies out (where not null) the key and value of the entry whose serial is cursor and moves
  // cursor to the following entry's serial, 0 after the last. When no entry has that serial
  // (it was removed), cursor becomes 0, nothing is copied and the result is false.
  bool next(std::int32_t& cursor, K* key, V* value) {
    Entry* entry = nullptr;
    if (current != nullptr && current->serial == cursor) {
      entry = current;
    } else {
      for (std::int32_t b = 0; b < HASH_BUCKETS && entry == nullptr; ++b) {
        for (Entry* e = buckets[b]; e != nullptr; e = e->next) {
          if (e->serial == cursor) {
            entry = e;
            position = b;
            break;
          }
        }
      }
    }
    if (entry == nullptr || cursor == 0) {
      cursor = 0;
      current = nullptr;
      return false;
    }
    if (key != nullptr) *key = entry->key;
    if (value != nullptr) *value = entry->value;
    current = entry->next;
    while (current == nullptr && ++position < HASH_BUCKETS) current = buckets[position];
    cursor = current != nullptr ? current->serial : 0;
    return true;
  }

 private:
  struct Entry {
    Entry(KeyArg k, const V& v, std::int32_t s) : serial(s) {
      key = k;
      value = v;
    }
    K key{};
    V value{};
    Entry* next = nullptr;
    std::int32_t serial;
  };

  template <typename P>
  Entry* lookup(const P& probe) const {
    for (Entry* e = buckets[Traits::hash(probe)]; e != nullptr; e = e->next) {
      if (Traits::equal(e->key, probe)) return e;
    }
    return nullptr;
  }

  // Serials stay positive and unique even past two thousand million insertions.
  std::int32_t nextSerial() const {
    const std::uint32_t n = static_cast<std::uint32_t>(counter) + 1;
    return n > INT32_MAX ? 1 : static_cast<std::int32_t>(n);
  }

  std::int32_t cursorSerial = 0;
  std::int32_t position = 0;
  Entry* current = nullptr;
  std::int32_t counter = 0;
  Entry* buckets[HASH_BUCKETS] = {};
  V* spare = nullptr;
};

// The settings store's map from key to value.
using CSettingsMap = CHashMap<CByteStringBuf<128>, CByteStringBuf<128>>;

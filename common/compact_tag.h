// CompactTag: a start tag read from its text for one edit, answering as a TTag filled from the
// same text would (GetAttribute, SetAttribute, GetText), without building the attribute list.
//
// A TTag keeps an entry per attribute and a name index beside it, several times the size of
// the text. A hook that reads a tag, edits an attribute or two and writes the text back needs
// much less. Under one name the list only ever appends entries, changes its first one and
// removes its first one, so each name's entries are a queue: the number made, the number
// removed from the front, and the spelling and value of the first live one say everything
// that GetText reads. CompactTag keeps that much per name (its names and values are views into
// the text) and one number per attribute of the text, the name whose entry it made. GetText
// then reads the text a second time and writes each live entry in place, and stops once the
// text reaches a given limit, so a tag too long for its buffer costs no long result.
//
// Names are compared by their keys (name_key.h). A text that holds an irregular name, which
// only the locale can compare, is refused: SetText answers false, and the caller reads it with
// a TTag instead. A tag belongs to one hook call; the text passed to SetText must stay
// unchanged while the tag is used.
//
// The keys, the name index and the per-attribute numbers are sized once per text, from a first
// count of its attributes, so that a tag takes its memory in a few blocks of their final size
// and gives them back at the end. Its plain form is TTag itself; compact_tag_diff_test.cpp
// holds the two equal.
#ifndef KPX_COMMON_COMPACT_TAG_H_
#define KPX_COMMON_COMPACT_TAG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/small_buffer.h"

namespace kpx {

class CompactTag {
 public:
  CompactTag() = default;
  CompactTag(const CompactTag&) = delete;
  CompactTag& operator=(const CompactTag&) = delete;

  // Reads `text` as TTag::SetText reads it and answers true; answers false (and the tag holds
  // nothing of use) when the text holds an irregular name or is too long for 32-bit offsets.
  bool SetText(std::string_view text);
  // What TTag::GetAttribute answers. REQUIRES: SetText answered true; IsRegularName(name).
  std::string_view GetAttribute(std::string_view name) const;
  // What TTag::SetAttribute does. REQUIRES: SetText answered true; IsRegularName(name).
  void SetAttribute(std::string_view name, std::string_view value);
  // Sets `text` to what TTag::GetText answers and answers true, when that text is shorter than
  // `limit` bytes; answers false otherwise (`text` then holds no meaning). REQUIRES: SetText
  // answered true.
  bool GetText(std::size_t limit, std::string* text);

 private:
  // A piece of the text, or, with kOwned set in `begin`, the owned text of that number.
  struct Span {
    uint32_t begin = 0;
    uint32_t size = 0;
  };
  // The entries of one name key, a queue: `made` were made in list order, the first `removed`
  // of them are gone, and the live ones (if any) begin with entry number `removed`.
  struct Key {
    Span name;  // a name with this key, for comparisons
    uint32_t made = 0;
    uint32_t removed = 0;
    // The spelling of the first live entry where it is not the one it was made with (a value
    // set under another spelling); size 0: its own.
    Span front_name;
    Span front_value;   // the value of the first live entry, which every entry of the key shows
    uint32_t seen = 0;  // entries of this key that GetText has passed
  };
  // A bucket of the name index: a key and the hash of its name key; kNone: empty.
  struct Bucket {
    uint32_t hash = 0;
    uint32_t key = ~uint32_t{0};
  };
  // An entry appended after the text was read: its key, its number in the key's queue, its
  // spelling and value.
  struct TailEntry {
    uint32_t key = 0;
    uint32_t number = 0;
    Span name;
    Span value;
  };

  static constexpr uint32_t kOwned = uint32_t{1} << 31;
  static constexpr uint32_t kNone = ~uint32_t{0};

  std::string_view View(Span span) const;
  // The span of a view into the text.
  Span SpanOf(std::string_view piece) const;
  // The span of a copy of `text` in the owned texts.
  Span Own(std::string_view text);
  // Looks up the key of `name`: answers false for an irregular name; otherwise sets `found` to
  // the key's index, or to kNone when there is no such key yet.
  bool Find(std::string_view name, uint32_t* found) const;
  // The index of the key whose name key is `key`, of hash `hash`, or kNone.
  uint32_t FindKey(std::string_view key, uint32_t hash) const;
  // Asks for the bucket where a lookup of `hash` begins to be brought into the cache.
  void PrefetchBucket(uint32_t hash) const;
  // Adds a key of hash `hash` that FindKey did not find, with `name` (a name of that key) for
  // comparisons; answers its index.
  uint32_t InsertKey(uint32_t hash, Span name);
  void GrowIndex();
  // The list's rules for one attribute of the text, the name's key looked up: an attribute
  // without a value is a new last entry; a value replaces the first entry, spelling and all, or
  // is a new last entry when there is none; an empty value removes the first entry. Answers the
  // key whose entry the attribute made, or kNone.
  uint32_t ReadAttribute(std::string_view name, std::string_view key, uint32_t hash, bool valueless,
                         std::string_view value);
  bool HasLiveEntries(uint32_t key) const;
  // The list's operations on the entries of one key: a new last entry, and the removal of the
  // first.
  void MakeEntry(uint32_t key, Span value);
  void RemoveFirst(uint32_t key);
  // Appends the next entry of `key` in list order, made with the spelling `own_name`, to `text`
  // unless it has been removed; answers false once `text` reaches `limit` bytes.
  bool WriteEntry(uint32_t key, std::string_view own_name, std::size_t limit, std::string* text);

  std::string_view text_;
  std::string_view tag_name_;
  SmallBuffer<Key, 8> keys_;
  // The name index: an open-addressing table probed linearly from hash & (size - 1), sized so
  // that at most half of it is in use (doubled should SetAttribute add more keys).
  SmallBuffer<Bucket, 32> buckets_;
  // Per attribute of the text, in text order: the key whose entry it made, or kNone.
  SmallBuffer<uint32_t, 16> made_by_;
  SmallBuffer<TailEntry, 4> tail_;
  // Names and values that came with SetAttribute.
  std::vector<std::string> owned_;
  // The key of the name last looked up, and its hash.
  mutable std::string key_;
  mutable uint32_t hash_ = 0;
};

}  // namespace kpx

#endif  // KPX_COMMON_COMPACT_TAG_H_

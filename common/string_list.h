// TStringList: the ordered list of 8-bit texts in which the modules keep name-value pairs (the
// attributes of a parsed tag, Treeline's language map, Markwell's DOCTYPE fields).
//
// Each entry is one text; an entry that holds "=" is read as a pair: the name before its first
// "=" and the value after it. The list keeps no sort order and no uniqueness; every lookup by
// name ignores letter case (LocaleSameText) and takes the entry with the lowest index. An entry
// without "=" has an empty name and is never found by name.
//
// A list belongs to one thread at a time. Operations that take an index REQUIRE
// 0 <= index < Count(). Texts and views handed out stay valid until the list next changes.
//
// Lookups by name go through a side index, a flat hash table of names, so FindName, ValueOf and
// SetValueOf stay cheap on lists of any length, and a removal does not shift the stored entries.
#ifndef KPX_COMMON_STRING_LIST_H_
#define KPX_COMMON_STRING_LIST_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kpx {

class TStringList {
 public:
  // Number of entries.
  int32_t Count() const;
  // The entry at `index`, as stored.
  const std::string& EntryAt(int32_t index) const;
  // Adds `text` as the new last entry, whatever it holds; returns its index.
  int32_t Append(std::string_view text);
  // The entry at `index` becomes `text`; its position does not change.
  void ReplaceAt(int32_t index, std::string_view text);
  // Removes the entry at `index`; later entries move up by one.
  void RemoveAt(int32_t index);
  // Removes every entry.
  void RemoveAll();
  // Name part of the entry at `index`: the text before its first "=", empty without one.
  std::string_view NameAt(int32_t index) const;
  // Index of the first entry whose name equals `name` ignoring letter case; -1 when none.
  int32_t FindName(std::string_view name) const;
  // Value part of the entry FindName finds; the empty text when there is none.
  std::string_view ValueOf(std::string_view name) const;
  // ValueOf(NameAt(index)): the value of the first entry with the name of the entry at
  // `index`. Found without a lookup when that entry is itself the first of its name.
  std::string_view ValueOfNameAt(int32_t index) const;
  // Value not empty: replaces the first entry of the name in place by name + "=" + value (the
  // name now spelled as passed), or appends it. Value empty: removes only the first entry of
  // the name, if any.
  void SetValueOf(std::string_view name, std::string_view value);
  // Every entry in index order, each followed by CR LF; the empty text for an empty list.
  std::string ToText() const;
  // Replaces all entries by the lines of `text`. CR LF, CR alone and LF alone each end one
  // line; LF CR ends two; a final line end adds no empty entry; reading stops at a NUL.
  void FromText(std::string_view text);

 private:
  // Entries live in slots in list order. A removed entry leaves a dead slot behind until the
  // next compaction, so that removing never renumbers the slots that the name index holds; the
  // index of an entry is the number of live slots before its own.
  //
  // The live slots whose names share a key (name_key.h says which names have one) form a
  // chain in slot order, linked through the slots; all names under one key are equal under the
  // locale, so the head of a chain is the first entry of its name.
  struct Slot {
    std::string text;
    // The slot before this one in its chain; for the head, the last slot of the chain.
    int32_t previous_same = -1;
    int32_t next_same = -1;  // the slot after this one in its chain; -1 for the last
    bool live = true;
  };
  // A bucket of the name index: the head of the chain of one key, found by the key's hash. A
  // bucket whose first slot is -1 is empty.
  struct Chain {
    uint32_t hash = 0;
    int32_t first = -1;
  };

  int32_t SlotOf(int32_t index) const;
  int32_t IndexOf(int32_t slot) const;
  int32_t FindSlot(std::string_view name) const;
  void AppendSlot(std::string text);
  void ReplaceSlot(int32_t slot, std::string text);
  void RemoveSlot(int32_t slot);
  void IndexSlot(int32_t slot);
  void UnindexSlot(int32_t slot);
  void CompactIfSparse();

  // The name index: an open-addressing table of chains, probed linearly from hash & (size - 1).
  // FindChain answers the bucket of the key's chain, or else the empty bucket where it would go.
  std::size_t FindChain(std::string_view key, uint32_t hash) const;
  void LinkSlot(int32_t slot, std::string_view key);
  void UnlinkSlot(int32_t slot, std::string_view key);
  void EraseChain(std::size_t bucket);
  void GrowChains();

  // Counts of live slots as a binary indexed tree (1-based), for index <-> slot in log time.
  void AddLive(int32_t slot, int32_t delta);
  int32_t LiveBefore(int32_t slot) const;
  int32_t NthLiveSlot(int32_t index) const;

  std::vector<Slot> slots_;
  std::vector<int32_t> live_tree_ = {0};
  int32_t dead_ = 0;
  // Buckets of the name index, a power of two of them or none; at most half are in use.
  std::vector<Chain> chains_;
  std::size_t chains_used_ = 0;
  // Live slots with any other name; a lookup checks these one by one.
  std::set<int32_t> other_names_;
};

}  // namespace kpx

#endif  // KPX_COMMON_STRING_LIST_H_

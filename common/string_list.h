// TStringList: the ordered list of 8-bit texts in which the modules keep name-value pairs (the
// attributes of a parsed tag, Treeline's language map, Markwell's DOCTYPE fields).
//
// Each entry is one text; an entry that holds "=" is read as a pair: the name before its first
// "=" and the value after it. The list keeps no sort order and no uniqueness; every lookup by
// name ignores letter case (LocaleSameText) and takes the entry with the lowest index. An entry
// without "=" has an empty name and is never found by name.
//
// A list belongs to one thread at a time. Operations that take an index REQUIRE
// 0 <= index < Count().
#ifndef KPX_COMMON_STRING_LIST_H_
#define KPX_COMMON_STRING_LIST_H_

#include <cstdint>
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
  std::vector<std::string> entries_;
};

}  // namespace kpx

#endif  // KPX_COMMON_STRING_LIST_H_

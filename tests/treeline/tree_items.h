// Collects what a scanner or the tree hook reports, for the Treeline tests.
#ifndef KPX_TESTS_TREELINE_TREE_ITEMS_H_
#define KPX_TESTS_TREELINE_TREE_ITEMS_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/host_contract.h"

namespace kpx::testing {

// One reported item, its 16-bit label narrowed (the labels the tests use are ASCII).
struct Item {
  std::string label;
  int32_t start = 0;
  int32_t end = 0;
  std::string language;

  bool operator==(const Item&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Item& item) {
  return os << "{\"" << item.label << "\", " << item.start << ", " << item.end << ", \""
            << item.language << "\"}";
}

inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The user data of CollectItems: what was reported, and after how many items to answer false
// (never when negative).
struct ItemSink {
  std::vector<Item> items;
  int stop_after = -1;
};

inline KpxBool KPX_CALL CollectItems(const TTreeItem* item, void* user_data) {
  auto* sink = static_cast<ItemSink*>(user_data);
  sink->items.push_back(
      Item{Narrow(item->Label), item->Start, item->End, std::string(item->Language)});
  return sink->stop_after < 0 || static_cast<int>(sink->items.size()) < sink->stop_after;
}

// A scanner's signature: language label, content, item callback, user data.
using Scanner = void (*)(const char*, const char16_t*, TTreeItemCallback, void*);

// What `scan` reports for `content` with the label `language`; the callback answers false for
// the `stop_after`-th item (never when negative).
inline std::vector<Item> ScanWith(Scanner scan, const char* language, const std::u16string& content,
                                  int stop_after = -1) {
  ItemSink sink;
  sink.stop_after = stop_after;
  scan(language, content.c_str(), &CollectItems, &sink);
  return sink.items;
}

// One row of a scanner's table of cases.
struct ScanCase {
  const char* what;
  std::u16string content;
  std::vector<Item> items;
};

}  // namespace kpx::testing

#endif  // KPX_TESTS_TREELINE_TREE_ITEMS_H_

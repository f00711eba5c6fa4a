#include "common/string_list.h"

// Placeholder bodies; the real list lands with its own change.
namespace kpx {
int32_t TStringList::Count() const { return static_cast<int32_t>(entries_.size()); }
const std::string& TStringList::EntryAt(int32_t index) const { return entries_[index]; }
int32_t TStringList::Append(std::string_view text) {
  entries_.emplace_back(text);
  return Count() - 1;
}
void TStringList::ReplaceAt(int32_t index, std::string_view text) { entries_[index] = text; }
void TStringList::RemoveAt(int32_t index) { entries_.erase(entries_.begin() + index); }
void TStringList::RemoveAll() { entries_.clear(); }
std::string_view TStringList::NameAt(int32_t) const { return {}; }
int32_t TStringList::FindName(std::string_view) const { return -1; }
std::string_view TStringList::ValueOf(std::string_view) const { return {}; }
void TStringList::SetValueOf(std::string_view, std::string_view) {}
std::string TStringList::ToText() const { return {}; }
void TStringList::FromText(std::string_view) {}
}  // namespace kpx

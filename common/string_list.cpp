#include "common/string_list.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <utility>

#include "common/name_key.h"
#include "common/text.h"

namespace kpx {
namespace {

constexpr std::string_view::size_type kNoPos = std::string_view::npos;

// The name part of an entry, or false for an entry without "=", which no lookup finds.
bool EntryName(std::string_view entry, std::string_view* name) {
  const auto eq = entry.find('=');
  if (eq == kNoPos) return false;
  *name = entry.substr(0, eq);
  return true;
}

// The hash of a key, as the name index keeps it.
uint32_t KeyHash(std::string_view key) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
}

constexpr int32_t LowBit(int32_t i) { return i & -i; }

}  // namespace

int32_t TStringList::Count() const { return static_cast<int32_t>(slots_.size()) - dead_; }

const std::string& TStringList::EntryAt(int32_t index) const { return slots_[SlotOf(index)].text; }

int32_t TStringList::Append(std::string_view text) {
  const int32_t index = Count();
  AppendSlot(std::string(text));
  return index;
}

void TStringList::ReplaceAt(int32_t index, std::string_view text) {
  ReplaceSlot(SlotOf(index), std::string(text));
}

void TStringList::RemoveAt(int32_t index) { RemoveSlot(SlotOf(index)); }

void TStringList::RemoveAll() {
  slots_.clear();
  live_tree_.assign(1, 0);
  dead_ = 0;
  chains_.clear();
  chains_used_ = 0;
  other_names_.clear();
}

std::string_view TStringList::NameAt(int32_t index) const {
  std::string_view name;
  return EntryName(EntryAt(index), &name) ? name : std::string_view();
}

int32_t TStringList::FindName(std::string_view name) const {
  const int32_t slot = FindSlot(name);
  return slot < 0 ? -1 : IndexOf(slot);
}

std::string_view TStringList::ValueOf(std::string_view name) const {
  const int32_t slot = FindSlot(name);
  if (slot < 0) return {};
  const std::string_view entry = slots_[slot].text;
  return entry.substr(entry.find('=') + 1);
}

std::string_view TStringList::ValueOfNameAt(int32_t index) const {
  const int32_t slot = SlotOf(index);
  const std::string_view entry = slots_[slot].text;
  std::string_view name;
  if (!EntryName(entry, &name)) return ValueOf(std::string_view());
  // A regular name heads its chain when the link back leads to the chain's last slot, which
  // lies not before it; with no irregular name before it, FindSlot would answer this slot.
  const bool heads_chain = IsRegularName(name) && slots_[slot].previous_same >= slot;
  if (heads_chain && (other_names_.empty() || *other_names_.begin() > slot)) {
    return entry.substr(name.size() + 1);
  }
  return ValueOf(name);
}

void TStringList::SetValueOf(std::string_view name, std::string_view value) {
  const int32_t slot = FindSlot(name);
  if (value.empty()) {
    if (slot >= 0) RemoveSlot(slot);
    return;
  }
  std::string entry;
  entry.reserve(name.size() + 1 + value.size());
  entry.append(name).append(1, '=').append(value);
  if (slot >= 0) {
    ReplaceSlot(slot, std::move(entry));
  } else {
    AppendSlot(std::move(entry));
  }
}

std::string TStringList::ToText() const {
  std::size_t size = 0;
  for (const Slot& slot : slots_) {
    if (slot.live) size += slot.text.size() + 2;
  }
  std::string text;
  text.reserve(size);
  for (const Slot& slot : slots_) {
    if (!slot.live) continue;
    text.append(slot.text).append("\r\n");
  }
  return text;
}

void TStringList::FromText(std::string_view text) {
  RemoveAll();
  // Reading ends at the first NUL, as it would in a NUL-terminated text.
  text = text.substr(0, text.find('\0'));
  // Every line but the last ends in a CR or an LF, so their number bounds the number of
  // entries: the slots are taken at once (room left over is never touched).
  const auto line_ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r') +
                                                  std::count(text.begin(), text.end(), '\n'));
  slots_.reserve(line_ends + 1);
  live_tree_.reserve(line_ends + 2);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    AppendSlot(std::string(text.substr(pos, end - pos)));
    pos = end;
    // One line end: CR, LF or CR LF. After LF a CR starts the next line end, so LF CR gives an
    // empty line between the two.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

int32_t TStringList::SlotOf(int32_t index) const {
  assert(index >= 0 && index < Count());
  return dead_ == 0 ? index : NthLiveSlot(index);
}

int32_t TStringList::IndexOf(int32_t slot) const { return dead_ == 0 ? slot : LiveBefore(slot); }

int32_t TStringList::FindSlot(std::string_view name) const {
  const auto matches = [&](int32_t slot) {
    std::string_view entry_name;
    return EntryName(slots_[slot].text, &entry_name) && LocaleSameText(entry_name, name);
  };
  std::string key;
  if (!NameKey(name, &key)) {
    // Such a name may equal a name of any kind: visit every live entry in order.
    for (int32_t slot = 0; slot < static_cast<int32_t>(slots_.size()); ++slot) {
      if (slots_[slot].live && matches(slot)) return slot;
    }
    return -1;
  }
  // Every entry under the same key equals the name; the head of the chain is the match.
  int32_t found = -1;
  if (!chains_.empty()) found = chains_[FindChain(key, KeyHash(key))].first;
  // An irregular name before the keyed match may still equal the name under the locale.
  for (const int32_t slot : other_names_) {
    if (found >= 0 && slot > found) break;
    if (matches(slot)) return slot;
  }
  return found;
}

void TStringList::AppendSlot(std::string text) {
  const auto slot = static_cast<int32_t>(slots_.size());
  slots_.push_back(Slot{std::move(text)});
  // The new tree node covers the slots (node - LowBit(node), node]; all but itself exist, and
  // while no slot is dead all of them are live.
  const int32_t node = slot + 1;
  live_tree_.push_back(dead_ == 0 ? LowBit(node)
                                  : 1 + LiveBefore(node - 1) - LiveBefore(node - LowBit(node)));
  IndexSlot(slot);
}

void TStringList::ReplaceSlot(int32_t slot, std::string text) {
  // A name under the same key as before (a value set anew, the usual case) keeps the slot's
  // place in its chain.
  std::string_view old_name;
  std::string_view new_name;
  std::string old_key;
  std::string new_key;
  if (EntryName(slots_[slot].text, &old_name) && EntryName(text, &new_name) &&
      NameKey(old_name, &old_key) && NameKey(new_name, &new_key) && old_key == new_key) {
    slots_[slot].text = std::move(text);
    return;
  }
  UnindexSlot(slot);
  slots_[slot].text = std::move(text);
  IndexSlot(slot);
}

void TStringList::RemoveSlot(int32_t slot) {
  UnindexSlot(slot);
  slots_[slot].live = false;
  slots_[slot].text = std::string();
  AddLive(slot, -1);
  ++dead_;
  CompactIfSparse();
}

void TStringList::IndexSlot(int32_t slot) {
  std::string_view name;
  if (!EntryName(slots_[slot].text, &name)) return;
  std::string key;
  if (NameKey(name, &key)) {
    LinkSlot(slot, key);
  } else {
    other_names_.insert(slot);
  }
}

void TStringList::UnindexSlot(int32_t slot) {
  std::string_view name;
  if (!EntryName(slots_[slot].text, &name)) return;
  std::string key;
  if (NameKey(name, &key)) {
    UnlinkSlot(slot, key);
  } else {
    other_names_.erase(slot);
  }
}

std::size_t TStringList::FindChain(std::string_view key, uint32_t hash) const {
  const std::size_t mask = chains_.size() - 1;
  for (std::size_t bucket = hash & mask;; bucket = (bucket + 1) & mask) {
    const Chain& chain = chains_[bucket];
    if (chain.first < 0) return bucket;
    if (chain.hash != hash) continue;
    // Same hash: the head's name tells whether the key is the same.
    std::string_view head_name;
    EntryName(slots_[chain.first].text, &head_name);
    if (NameHasKey(head_name, key)) return bucket;
  }
}

void TStringList::LinkSlot(int32_t slot, std::string_view key) {
  // At most half the buckets are in use, so a probe meets an empty bucket soon.
  if (2 * (chains_used_ + 1) > chains_.size()) GrowChains();
  const uint32_t hash = KeyHash(key);
  Chain& chain = chains_[FindChain(key, hash)];
  Slot& linked = slots_[slot];
  if (chain.first < 0) {
    chain = Chain{hash, slot};
    linked.previous_same = slot;
    linked.next_same = -1;
    ++chains_used_;
    return;
  }
  Slot& head = slots_[chain.first];
  const int32_t last = head.previous_same;
  if (slot > last) {
    // A new entry comes last, the usual case.
    slots_[last].next_same = slot;
    linked.previous_same = last;
    linked.next_same = -1;
    head.previous_same = slot;
  } else if (slot < chain.first) {
    linked.previous_same = last;
    linked.next_same = chain.first;
    head.previous_same = slot;
    chain.first = slot;
  } else {
    // A slot that takes a name again goes in at its place, looked for from the end.
    int32_t before = last;
    while (before > slot) before = slots_[before].previous_same;
    const int32_t after = slots_[before].next_same;
    linked.previous_same = before;
    linked.next_same = after;
    slots_[before].next_same = slot;
    slots_[after].previous_same = slot;
  }
}

void TStringList::UnlinkSlot(int32_t slot, std::string_view key) {
  const std::size_t bucket = FindChain(key, KeyHash(key));
  Chain& chain = chains_[bucket];
  Slot& unlinked = slots_[slot];
  if (slot == chain.first) {
    if (unlinked.next_same < 0) {
      EraseChain(bucket);
    } else {
      // The next slot becomes the head and takes over the link to the last one.
      slots_[unlinked.next_same].previous_same = unlinked.previous_same;
      chain.first = unlinked.next_same;
    }
  } else {
    slots_[unlinked.previous_same].next_same = unlinked.next_same;
    if (unlinked.next_same < 0) {
      slots_[chain.first].previous_same = unlinked.previous_same;
    } else {
      slots_[unlinked.next_same].previous_same = unlinked.previous_same;
    }
  }
  unlinked.previous_same = unlinked.next_same = -1;
}

void TStringList::EraseChain(std::size_t bucket) {
  // Linear probing without tombstones: the buckets after the emptied one move back into it
  // while their probe would otherwise pass the hole.
  const std::size_t mask = chains_.size() - 1;
  std::size_t hole = bucket;
  for (std::size_t next = (hole + 1) & mask; chains_[next].first >= 0; next = (next + 1) & mask) {
    const std::size_t home = chains_[next].hash & mask;
    // An entry whose home lies cyclically in (hole, next] is found without passing the hole
    // and stays; any other moves into the hole, which moves on to the entry's bucket.
    const std::size_t home_distance = (home - hole) & mask;
    if (home_distance != 0 && home_distance <= ((next - hole) & mask)) continue;
    chains_[hole] = chains_[next];
    hole = next;
  }
  chains_[hole] = Chain{};
  --chains_used_;
}

void TStringList::GrowChains() {
  std::vector<Chain> old = std::move(chains_);
  chains_.assign(old.empty() ? 16 : 2 * old.size(), Chain{});
  const std::size_t mask = chains_.size() - 1;
  // The keys in the old table are all different, so each goes to the first empty bucket.
  for (const Chain& chain : old) {
    if (chain.first < 0) continue;
    std::size_t bucket = chain.hash & mask;
    while (chains_[bucket].first >= 0) bucket = (bucket + 1) & mask;
    chains_[bucket] = chain;
  }
}

void TStringList::CompactIfSparse() {
  // Dead slots are dropped once they outnumber the live ones, so that the cost of compacting
  // is spread over at least as many removals.
  if (dead_ < 16 || dead_ < Count()) return;
  const auto live = static_cast<std::size_t>(Count());
  std::vector<Slot> old = std::move(slots_);
  RemoveAll();
  slots_.reserve(live);
  live_tree_.reserve(live + 1);
  for (Slot& slot : old) {
    if (slot.live) AppendSlot(std::move(slot.text));
  }
}

void TStringList::AddLive(int32_t slot, int32_t delta) {
  for (int32_t node = slot + 1; node < static_cast<int32_t>(live_tree_.size());
       node += LowBit(node)) {
    live_tree_[node] += delta;
  }
}

int32_t TStringList::LiveBefore(int32_t slot) const {
  int32_t count = 0;
  for (int32_t node = slot; node > 0; node -= LowBit(node)) count += live_tree_[node];
  return count;
}

int32_t TStringList::NthLiveSlot(int32_t index) const {
  // Descend the tree for the last node whose prefix holds no more than `index` live slots; the
  // slot right after it is the wanted one.
  const auto nodes = static_cast<int32_t>(live_tree_.size()) - 1;
  int32_t step = 1;
  while (step * 2 <= nodes) step *= 2;
  int32_t node = 0;
  int32_t remaining = index;
  for (; step > 0; step /= 2) {
    if (node + step <= nodes && live_tree_[node + step] <= remaining) {
      node += step;
      remaining -= live_tree_[node];
    }
  }
  return node;
}

}  // namespace kpx

#include "common/compact_tag.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <functional>

#include "common/name_key.h"
#include "common/tag.h"
#include "common/tag_parse.h"
#include "common/text.h"

namespace kpx {
namespace {

// The hash of a key, as the name index keeps it.
uint32_t KeyHash(std::string_view key) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
}

// What the parse hands on for a text: the number of attributes, and of those the ones that can
// make a key, those without a value or with one that is not empty.
struct AttributeCount {
  std::size_t attributes = 0;
  std::size_t makers = 0;
};

AttributeCount CountAttributes(std::string_view text) {
  struct Sink {
    AttributeCount count;
    void TagName(std::string_view /*name*/) {}
    bool Valueless(std::string_view /*name*/) {
      ++count.attributes;
      ++count.makers;
      return true;
    }
    bool Value(std::string_view /*name*/, std::string_view value) {
      ++count.attributes;
      if (!value.empty()) ++count.makers;
      return true;
    }
  };
  Sink sink;
  ParseTag(text, sink);
  return sink.count;
}

// Keys that SetAttribute may add to those of the text without the keys moving: the META hook's
// edit adds at most one per call it makes.
constexpr std::size_t kSpareKeys = 4;

// Attributes read before their lookups: enough to cover the wait for memory, few enough that
// their buckets stay in the nearest cache.
constexpr std::size_t kLookupBatch = 32;

}  // namespace

bool CompactTag::SetText(std::string_view text) {
  if (text.size() >= kOwned) return false;
  text_ = text;
  tag_name_ = {};
  owned_.clear();
  tail_.resize(0);
  // The keys, the name index and the per-attribute numbers are sized once for the most keys the
  // text can have, so that none of them grows while the text is read: a few blocks of memory
  // of their final size, taken and given back once per tag.
  const AttributeCount count = CountAttributes(text);
  keys_.resize(0);
  keys_.reserve(count.makers + kSpareKeys);
  std::size_t buckets = 16;
  while (buckets < 2 * (count.makers + kSpareKeys)) buckets *= 2;
  buckets_.resize(buckets);
  for (std::size_t b = 0; b < buckets; ++b) buckets_[b] = Bucket{};
  made_by_.resize(count.attributes);

  // The attributes are looked up a batch at a time: each one's bucket is asked for as it is
  // read, and the lookups follow in text order once the batch is full, so that a large index
  // costs the wait for memory once per batch rather than once per attribute.
  struct Sink {
    struct Pending {
      std::string_view name;
      std::string_view value;
      bool valueless;
      uint32_t hash;
      std::size_t key_begin;
      std::size_t key_size;
    };
    CompactTag& tag;
    std::size_t next = 0;  // the number of the attribute at hand
    bool regular = true;
    std::array<Pending, kLookupBatch> pending{};
    std::size_t pending_count = 0;
    std::string keys{};  // the keys of the pending names, one after another

    void TagName(std::string_view name) { tag.tag_name_ = name; }
    bool Valueless(std::string_view name) { return Add(name, true, {}); }
    bool Value(std::string_view name, std::string_view value) { return Add(name, false, value); }
    bool Add(std::string_view name, bool valueless, std::string_view value) {
      if (!NameKey(name, &tag.key_)) return regular = false;
      const uint32_t hash = KeyHash(tag.key_);
      tag.PrefetchBucket(hash);
      pending[pending_count++] =
          Pending{name, value, valueless, hash, keys.size(), tag.key_.size()};
      keys.append(tag.key_);
      if (pending_count == kLookupBatch) Flush();
      return true;
    }
    void Flush() {
      const std::string_view all_keys(keys);
      for (std::size_t k = 0; k < pending_count; ++k) {
        const Pending& p = pending[k];
        tag.made_by_[next++] = tag.ReadAttribute(p.name, all_keys.substr(p.key_begin, p.key_size),
                                                 p.hash, p.valueless, p.value);
      }
      pending_count = 0;
      keys.clear();
    }
  };
  Sink sink{*this};
  ParseTag(text, sink);
  if (!sink.regular) return false;
  sink.Flush();
  return true;
}

uint32_t CompactTag::ReadAttribute(std::string_view name, std::string_view key, uint32_t hash,
                                   bool valueless, std::string_view value) {
  uint32_t found = FindKey(key, hash);
  if (valueless) {
    if (found == kNone) found = InsertKey(hash, SpanOf(name));
    MakeEntry(found, Span{});
    return found;
  }
  if (value.empty()) {
    if (found != kNone) RemoveFirst(found);
    return kNone;
  }
  if (found != kNone && HasLiveEntries(found)) {
    keys_[found].front_name = SpanOf(name);
    keys_[found].front_value = SpanOf(value);
    return kNone;
  }
  if (found == kNone) found = InsertKey(hash, SpanOf(name));
  MakeEntry(found, SpanOf(value));
  return found;
}

std::string_view CompactTag::GetAttribute(std::string_view name) const {
  uint32_t key = kNone;
  [[maybe_unused]] const bool regular = Find(name, &key);
  assert(regular);
  if (key == kNone || !HasLiveEntries(key)) return {};
  return View(keys_[key].front_value);
}

void CompactTag::SetAttribute(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  const std::string_view trimmed = TrimBlanks(value);
  uint32_t key = kNone;
  [[maybe_unused]] const bool regular = Find(name, &key);
  assert(regular);
  const bool live = key != kNone && HasLiveEntries(key);
  // The same value (an absent attribute's value is the empty text) changes nothing.
  if (LocaleSameStr(trimmed, live ? View(keys_[key].front_value) : std::string_view())) return;
  if (live) {
    if (trimmed.empty()) {
      RemoveFirst(key);
    } else {
      // The stored spelling of the name stays.
      keys_[key].front_value = Own(trimmed);
    }
    return;
  }
  // A new last entry, name "=" value; the name of an entry ends at its first "=", so a name
  // that holds one lends the rest to the value.
  std::string_view entry_name = name;
  std::string entry_value(trimmed);
  const std::size_t eq = name.find('=');
  if (eq != std::string_view::npos) {
    entry_name = name.substr(0, eq);
    entry_value = std::string(name.substr(eq + 1)) + "=" + entry_value;
  }
  const Span own_name = Own(entry_name);
  const Span own_value = Own(entry_value);
  uint32_t entry_key = kNone;
  Find(View(own_name), &entry_key);
  if (entry_key == kNone) entry_key = InsertKey(hash_, own_name);
  tail_.push_back(TailEntry{entry_key, keys_[entry_key].made, own_name, own_value});
  MakeEntry(entry_key, own_value);
}

bool CompactTag::GetText(std::size_t limit, std::string* text) {
  text->clear();
  if (tag_name_.empty()) return limit > 0;
  if (tag_name_.size() >= limit) return false;
  // Room for the text as it stands and a little more, which the quotes of short tags take.
  text->reserve(std::min(limit, text_.size() + 64));
  text->append(tag_name_);
  for (std::size_t k = 0; k < keys_.size(); ++k) keys_[k].seen = 0;
  // The text read again: each attribute that made an entry writes it, in list order.
  struct Sink {
    CompactTag& tag;
    std::size_t limit;
    std::string* text;
    std::size_t next = 0;
    bool fits = true;
    void TagName(std::string_view /*name*/) {}
    bool Valueless(std::string_view name) { return Attribute(name); }
    bool Value(std::string_view name, std::string_view /*value*/) { return Attribute(name); }
    bool Attribute(std::string_view name) {
      const uint32_t key = tag.made_by_[next++];
      if (key == kNone) return true;
      return fits = tag.WriteEntry(key, name, limit, text);
    }
  };
  Sink sink{*this, limit, text};
  ParseTag(text_, sink);
  if (!sink.fits) return false;
  for (std::size_t k = 0; k < tail_.size(); ++k) {
    if (!WriteEntry(tail_[k].key, View(tail_[k].name), limit, text)) return false;
  }
  return true;
}

std::string_view CompactTag::View(Span span) const {
  if ((span.begin & kOwned) != 0) return owned_[span.begin & ~kOwned];
  return text_.substr(span.begin, span.size);
}

CompactTag::Span CompactTag::SpanOf(std::string_view piece) const {
  return Span{static_cast<uint32_t>(piece.data() - text_.data()),
              static_cast<uint32_t>(piece.size())};
}

CompactTag::Span CompactTag::Own(std::string_view text) {
  // Copied first: `text` may be a view into an owned text, which the vector may move.
  std::string copy(text);
  owned_.push_back(std::move(copy));
  return Span{kOwned | static_cast<uint32_t>(owned_.size() - 1), 0};
}

bool CompactTag::Find(std::string_view name, uint32_t* found) const {
  *found = kNone;
  if (!NameKey(name, &key_)) return false;
  hash_ = KeyHash(key_);
  *found = FindKey(key_, hash_);
  return true;
}

uint32_t CompactTag::FindKey(std::string_view key, uint32_t hash) const {
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t b = hash & mask; buckets_[b].key != kNone; b = (b + 1) & mask) {
    if (buckets_[b].hash == hash && NameHasKey(View(keys_[buckets_[b].key].name), key)) {
      return buckets_[b].key;
    }
  }
  return kNone;
}

void CompactTag::PrefetchBucket(uint32_t hash) const {
  __builtin_prefetch(&buckets_[hash & (buckets_.size() - 1)]);
}

uint32_t CompactTag::InsertKey(uint32_t hash, Span name) {
  if (2 * (keys_.size() + 1) > buckets_.size()) GrowIndex();
  const auto index = static_cast<uint32_t>(keys_.size());
  Key key;
  key.name = name;
  keys_.push_back(key);
  const std::size_t mask = buckets_.size() - 1;
  std::size_t b = hash & mask;
  while (buckets_[b].key != kNone) b = (b + 1) & mask;
  buckets_[b] = Bucket{hash, index};
  return index;
}

void CompactTag::GrowIndex() {
  std::vector<Bucket> old(buckets_.data(), buckets_.data() + buckets_.size());
  const std::size_t buckets = 2 * old.size();
  buckets_.resize(buckets);
  for (std::size_t b = 0; b < buckets; ++b) buckets_[b] = Bucket{};
  const std::size_t mask = buckets - 1;
  for (const Bucket& bucket : old) {
    if (bucket.key == kNone) continue;
    std::size_t b = bucket.hash & mask;
    while (buckets_[b].key != kNone) b = (b + 1) & mask;
    buckets_[b] = bucket;
  }
}

bool CompactTag::HasLiveEntries(uint32_t key) const { return keys_[key].made > keys_[key].removed; }

void CompactTag::MakeEntry(uint32_t key, Span value) {
  Key& entry_key = keys_[key];
  if (!HasLiveEntries(key)) {
    entry_key.front_name = Span{};
    entry_key.front_value = value;
  }
  ++entry_key.made;
}

void CompactTag::RemoveFirst(uint32_t key) {
  if (!HasLiveEntries(key)) return;
  Key& entry_key = keys_[key];
  ++entry_key.removed;
  entry_key.front_name = Span{};
  entry_key.front_value = Span{};
  // The next entry leads now with its own spelling and value. An entry of the text that was
  // not first when made had no value; an appended one has its own.
  for (std::size_t k = 0; k < tail_.size(); ++k) {
    if (tail_[k].key == key && tail_[k].number == entry_key.removed) {
      entry_key.front_value = tail_[k].value;
    }
  }
}

bool CompactTag::WriteEntry(uint32_t key, std::string_view own_name, std::size_t limit,
                            std::string* text) {
  Key& entry_key = keys_[key];
  const uint32_t number = entry_key.seen++;
  if (number < entry_key.removed) return true;
  const std::string_view name = number == entry_key.removed && entry_key.front_name.size > 0
                                    ? View(entry_key.front_name)
                                    : own_name;
  const std::string_view value = View(entry_key.front_value);
  // Every entry is written as " " name "=" and the value between two quotes at least: an entry
  // that cannot fit is never written out.
  const std::size_t room = limit - text->size();
  if (name.size() >= room || value.size() >= room - name.size() ||
      room - name.size() - value.size() <= 4) {
    return false;
  }
  text->append(1, ' ').append(name).append(1, '=');
  AppendQuotedValue(value, text);
  return text->size() < limit;
}

}  // namespace kpx

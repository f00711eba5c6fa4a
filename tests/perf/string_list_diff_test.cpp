// Differential tests of TStringList and TTag: long random runs of operations on the indexed
// list, and tag texts parsed and assembled, against a plain vector of entries scanned from the
// front with the locale comparison, exactly as the lookup rules read.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/inputs.h"
#include "common/string_list.h"
#include "common/tag.h"
#include "common/text.h"

namespace kpx {
namespace {

// The list as its rules read: entries in a vector, every lookup a scan from index 0.
class PlainList {
 public:
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  const std::string& EntryAt(int32_t i) const { return entries_[static_cast<std::size_t>(i)]; }
  void Append(std::string_view text) { entries_.emplace_back(text); }
  void ReplaceAt(int32_t i, std::string_view text) { entries_[static_cast<std::size_t>(i)] = text; }
  void RemoveAt(int32_t i) { entries_.erase(entries_.begin() + i); }
  std::string_view NameAt(int32_t i) const {
    const std::string_view entry = EntryAt(i);
    const std::size_t eq = entry.find('=');
    return eq == std::string_view::npos ? std::string_view() : entry.substr(0, eq);
  }
  int32_t FindName(std::string_view name) const {
    for (int32_t i = 0; i < Count(); ++i) {
      if (EntryAt(i).find('=') != std::string::npos && LocaleSameText(NameAt(i), name)) return i;
    }
    return -1;
  }
  std::string ValueOf(std::string_view name) const {
    const int32_t i = FindName(name);
    return i < 0 ? std::string() : EntryAt(i).substr(EntryAt(i).find('=') + 1);
  }
  void SetValueOf(std::string_view name, std::string_view value) {
    const int32_t i = FindName(name);
    if (value.empty()) {
      if (i >= 0) RemoveAt(i);
    } else if (i >= 0) {
      ReplaceAt(i, std::string(name) + "=" + std::string(value));
    } else {
      Append(std::string(name) + "=" + std::string(value));
    }
  }
  std::string ToText() const {
    std::string text;
    for (const std::string& entry : entries_) text += entry + "\r\n";
    return text;
  }

 private:
  std::vector<std::string> entries_;
};

// Names that meet each other under the comparison in every way: letter case, the control
// bytes that tag names may hold, bytes above 127 with and without a case pair, the empty name.
constexpr std::array<std::string_view, 18> kNames = {"a",
                                                     "A",
                                                     "ab",
                                                     "aB",
                                                     "\x01",
                                                     "\x01"
                                                     "a",
                                                     "\x01"
                                                     "A",
                                                     "\x02",
                                                     "a\x02",
                                                     "\xC9t\xE9",
                                                     "\xE9t\xC9",
                                                     "\xD7",
                                                     "\xF7",
                                                     "",
                                                     "b-c",
                                                     "B-C",
                                                     "content",
                                                     "CONTENT"};

void ExpectSame(const TStringList& list, const PlainList& plain) {
  ASSERT_EQ(list.Count(), plain.Count());
  for (int32_t i = 0; i < plain.Count(); ++i) {
    ASSERT_EQ(list.EntryAt(i), plain.EntryAt(i)) << "entry " << i;
    ASSERT_EQ(list.NameAt(i), plain.NameAt(i)) << "entry " << i;
    ASSERT_EQ(list.ValueOfNameAt(i), plain.ValueOf(plain.NameAt(i))) << "entry " << i;
  }
  for (const std::string_view name : kNames) {
    ASSERT_EQ(list.FindName(name), plain.FindName(name)) << "name '" << name << "'";
    ASSERT_EQ(list.ValueOf(name), plain.ValueOf(name)) << "name '" << name << "'";
  }
  ASSERT_EQ(list.ToText(), plain.ToText());
}

TEST(StringListDifferential, RandomOperations) {
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    bench::Random random(seed);
    TStringList list;
    PlainList plain;
    for (int step = 0; step < 2000; ++step) {
      const std::string name(kNames[random.Below(kNames.size())]);
      // Values are often empty, so that removals, and with them the list's compaction, are
      // frequent.
      const std::string value = random.Chance(40) ? "" : std::to_string(random.Below(50));
      switch (random.Below(8)) {
        case 0:
          list.Append(name + "=" + value);
          plain.Append(name + "=" + value);
          break;
        case 1:  // an entry without "=", which no lookup finds
          list.Append(name);
          plain.Append(name);
          break;
        case 2:
          if (plain.Count() > 0) {
            const auto i = static_cast<int32_t>(random.Below(static_cast<uint32_t>(plain.Count())));
            list.RemoveAt(i);
            plain.RemoveAt(i);
          }
          break;
        case 3:
          if (plain.Count() > 0) {
            const auto i = static_cast<int32_t>(random.Below(static_cast<uint32_t>(plain.Count())));
            list.ReplaceAt(i, name + "=" + value);
            plain.ReplaceAt(i, name + "=" + value);
          }
          break;
        default:
          list.SetValueOf(name, value);
          plain.SetValueOf(name, value);
          break;
      }
      ExpectSame(list, plain);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Many names, each in a few spellings, so that the name index grows, moves entries about as
// names leave it and keeps long chains of one name in order while entries in the middle are
// replaced and removed.
std::vector<std::string> ManyNames() {
  std::vector<std::string> names(kNames.begin(), kNames.end());
  for (int k = 0; k < 150; ++k) {
    const std::string base = "n" + std::to_string(k) + (k % 3 == 0 ? "x" : "");
    names.push_back(base);
    names.push_back("N" + base.substr(1));
    if (k % 10 == 0) names.push_back(base + "\x01");
  }
  return names;
}

TEST(StringListDifferential, RandomOperationsOnManyNames) {
  const std::vector<std::string> names = ManyNames();
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    bench::Random random(seed);
    TStringList list;
    PlainList plain;
    for (int step = 0; step < 6000; ++step) {
      // A few names stand for most entries, so that their chains grow long.
      const std::string& name = random.Chance(30)
                                    ? names[random.Below(8)]
                                    : names[random.Below(static_cast<uint32_t>(names.size()))];
      const std::string value = random.Chance(25) ? "" : std::to_string(random.Below(50));
      // Growing runs with few removals alternate with shrinking runs with many.
      const bool shrinking = (step / 1500) % 2 == 1;
      const uint32_t op = random.Below(10);
      if (op < (shrinking ? 1u : 4u)) {
        list.Append(name + "=" + value);
        plain.Append(name + "=" + value);
      } else if (op < (shrinking ? 6u : 5u)) {
        if (plain.Count() > 0) {
          const auto i = static_cast<int32_t>(random.Below(static_cast<uint32_t>(plain.Count())));
          list.RemoveAt(i);
          plain.RemoveAt(i);
        }
      } else if (op < 7) {
        if (plain.Count() > 0) {
          const auto i = static_cast<int32_t>(random.Below(static_cast<uint32_t>(plain.Count())));
          list.ReplaceAt(i, name + "=" + value);
          plain.ReplaceAt(i, name + "=" + value);
        }
      } else {
        list.SetValueOf(name, value);
        plain.SetValueOf(name, value);
      }
      ASSERT_EQ(list.Count(), plain.Count());
      ASSERT_EQ(list.FindName(name), plain.FindName(name)) << "name '" << name << "'";
      if (step % 200 == 0) {
        ExpectSame(list, plain);
        for (const std::string& other : names) {
          ASSERT_EQ(list.FindName(other), plain.FindName(other)) << "name '" << other << "'";
        }
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The tag parse as its rules read, on the plain list; assembled the way TTag assembles.
struct PlainTag {
  std::string name;
  PlainList attributes;
};

bool NameByte(char c) { return IsNameChar(static_cast<unsigned char>(c)); }
bool BlankByte(char c) { return IsBlank(static_cast<unsigned char>(c)); }

PlainTag ParsePlain(std::string_view rest) {
  PlainTag tag;
  std::size_t n = 0;
  while (n < rest.size() && NameByte(rest[n])) ++n;
  tag.name = std::string(rest.substr(0, n));
  rest.remove_prefix(n);
  while (!rest.empty() && BlankByte(rest.front())) rest.remove_prefix(1);
  while (!rest.empty()) {
    n = 0;
    while (n < rest.size() && NameByte(rest[n])) ++n;
    if (n == 0) {
      rest.remove_prefix(1);
      continue;
    }
    const std::string name(rest.substr(0, n));
    rest.remove_prefix(n);
    while (!rest.empty() && BlankByte(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '=') {
      tag.attributes.Append(name + "=");
      continue;
    }
    rest.remove_prefix(1);
    while (!rest.empty() && BlankByte(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) {
      tag.attributes.SetValueOf(name, "");
      break;
    }
    std::string_view value;
    if (rest.front() == '"' || rest.front() == '\'') {
      const char quote = rest.front();
      rest.remove_prefix(1);
      const std::size_t close = rest.find(quote);
      value = rest.substr(0, close);
      rest.remove_prefix(close == std::string_view::npos ? rest.size() : close + 1);
    } else {
      n = 0;
      while (n < rest.size() && !BlankByte(rest[n])) ++n;
      value = rest.substr(0, n);
      rest.remove_prefix(n);
    }
    tag.attributes.SetValueOf(name, TrimBlanks(value));
    while (!rest.empty() && BlankByte(rest.front())) rest.remove_prefix(1);
  }
  return tag;
}

// ReadTagAttributes answers what a parsed TTag answers, for names that the generated texts
// hold in either letter case (and beyond ASCII) and one they never hold.
void ExpectSameReading(const TTag& tag, const std::string& text) {
  static constexpr std::string_view kNames[] = {"a", "CONTENT", "\xE9", "x", "language"};
  std::string_view values[std::size(kNames)];
  ASSERT_EQ(ReadTagAttributes(text, kNames, values), tag.Name);
  for (std::size_t k = 0; k < std::size(kNames); ++k) {
    ASSERT_EQ(values[k], tag.GetAttribute(kNames[k])) << kNames[k];
  }
}

void ExpectSameTag(const std::string& text) {
  TTag tag;
  tag.SetText(text);
  ExpectSameReading(tag, text);
  const PlainTag plain = ParsePlain(text);
  ASSERT_EQ(tag.Name, plain.name);
  ASSERT_EQ(tag.Attributes.Count(), plain.attributes.Count());
  for (int32_t i = 0; i < plain.attributes.Count(); ++i) {
    ASSERT_EQ(tag.Attributes.EntryAt(i), plain.attributes.EntryAt(i)) << "attribute " << i;
    // GetText writes each name with the value of its first entry.
    ASSERT_EQ(tag.Attributes.ValueOf(plain.attributes.NameAt(i)),
              plain.attributes.ValueOf(plain.attributes.NameAt(i)));
  }
}

TEST(TagDifferential, RandomTagTexts) {
  static constexpr std::array<std::string_view, 20> kPieces = {
      " ",    "\t", "\r\n", "=", "\"", "'",       "a",       "A",    "ab",   "\x01",
      "\x02", "-",  "_1",   "/", ">",  "content", "CONTENT", "\xE9", "\xC9", "x=\"\""};
  for (uint64_t seed = 1; seed <= 500; ++seed) {
    SCOPED_TRACE(seed);
    bench::Random random(seed);
    std::string text = random.Chance(80) ? "META " : "";
    const uint32_t pieces = random.Below(60);
    for (uint32_t k = 0; k < pieces; ++k) text += kPieces[random.Below(kPieces.size())];
    ExpectSameTag(text);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(TagDifferential, AdversarialTagShapes) {
  for (const auto shape : {&bench::TagDistinctAttributes, &bench::TagRepeatedNames,
                           &bench::TagRemovedByEmptyValues, &bench::TagControlByteNames}) {
    for (const std::size_t size : {0u, 5u, 40u, 3000u}) {
      SCOPED_TRACE(size);
      ExpectSameTag(shape(size));
    }
  }
}

}  // namespace
}  // namespace kpx

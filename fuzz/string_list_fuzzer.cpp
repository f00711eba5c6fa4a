// TStringList: a sequence of edit operations decoded from the input, applied both to the list
// and to a plain model of the documented behaviour (a vector of texts searched from index 0),
// then compared: entries, names, first-match lookups, ToText and FromText; on every text read,
// the one-pass lookup FirstValuesOf against the list's ValueOf.
//
// The list keeps a side index for its lookups and renumbers lazily after removals, so the
// sequences mix appends, replacements, removals, value edits and reloads, including long runs
// that make many entries share a name.
#include <string>
#include <string_view>
#include <vector>

#include "common/first_values.h"
#include "common/string_list.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace kpx::fuzz {
namespace {

// The documented behaviour, written for clarity rather than speed.
struct Model {
  std::vector<std::string> entries;

  static std::string_view NameOf(std::string_view entry) {
    const size_t eq = entry.find('=');
    return eq == std::string_view::npos ? std::string_view() : entry.substr(0, eq);
  }
  int32_t FindName(std::string_view name) const {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].find('=') == std::string::npos) continue;
      if (LocaleSameText(NameOf(entries[i]), name)) return static_cast<int32_t>(i);
    }
    return -1;
  }
  std::string ValueOf(std::string_view name) const {
    const int32_t i = FindName(name);
    return i < 0 ? std::string() : entries[i].substr(entries[i].find('=') + 1);
  }
  void SetValueOf(std::string_view name, std::string_view value) {
    const int32_t i = FindName(name);
    if (!value.empty()) {
      std::string entry = std::string(name) + "=" + std::string(value);
      if (i >= 0) {
        entries[i] = std::move(entry);
      } else {
        entries.push_back(std::move(entry));
      }
    } else if (i >= 0) {
      entries.erase(entries.begin() + i);
    }
  }
  std::string ToText() const {
    std::string text;
    for (const std::string& e : entries) text += e + "\r\n";
    return text;
  }
  void FromText(std::string_view text) {
    entries.clear();
    text = text.substr(0, text.find('\0'));
    size_t p = 0;
    while (p < text.size()) {
      const size_t end = text.find_first_of("\r\n", p);
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      entries.emplace_back(text.substr(p, stop - p));
      p = stop;
      if (p < text.size() && text[p] == '\r') ++p;
      if (p < text.size() && text[p] == '\n') ++p;
    }
  }
};

std::string Describe(const TStringList& list) {
  std::string out = std::to_string(list.Count()) + " entries:";
  for (int32_t i = 0; i < list.Count() && i < 20; ++i)
    out += " [" + Printable(list.EntryAt(i)) + "]";
  return out;
}

void CheckSame(const TStringList& list, const Model& model, std::string_view probe) {
  FUZZ_CHECK(
      list.Count() == static_cast<int32_t>(model.entries.size()),
      "Count " + std::to_string(list.Count()) + ", model " + std::to_string(model.entries.size()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    FUZZ_CHECK(list.EntryAt(i) == model.entries[i],
               "entry " + std::to_string(i) + " of " + Describe(list));
    FUZZ_CHECK(list.NameAt(i) == Model::NameOf(model.entries[i]),
               "NameAt " + std::to_string(i) + " of " + Describe(list));
  }
  // The probe text and the names of up to 16 entries spread over the list, spelled as stored.
  std::vector<std::string_view> names = {probe};
  const int32_t stride = list.Count() / 16 + 1;
  for (int32_t i = 0; i < list.Count(); i += stride) names.push_back(list.NameAt(i));
  for (const std::string_view name : names) {
    FUZZ_CHECK(list.FindName(name) == model.FindName(name),
               "FindName " + Printable(name) + " in " + Describe(list));
    FUZZ_CHECK(list.ValueOf(name) == model.ValueOf(name),
               "ValueOf " + Printable(name) + " in " + Describe(list));
  }
}

// FirstValuesOf over the text that `list` was just read from, for the DOCTYPE field names and
// the names of up to 16 entries in one call: each value is the list's ValueOf.
void CheckFirstValues(std::string_view text, const TStringList& list) {
  std::vector<std::string_view> names = {"type", "scope", "dtd", "uri"};
  const int32_t stride = list.Count() / 16 + 1;
  for (int32_t i = 0; i < list.Count(); i += stride) names.push_back(list.NameAt(i));
  std::vector<std::string_view> values(names.size());
  FirstValuesOf(text, names, values);
  for (size_t k = 0; k < names.size(); ++k) {
    FUZZ_CHECK(values[k] == list.ValueOf(names[k]),
               "FirstValuesOf " + Printable(names[k]) + " in " + Printable(text.substr(0, 300)));
  }
}

// An index into a list of `count` entries from two input bytes.
int32_t PickIndex(FuzzInput& input, int32_t count) {
  const int32_t raw = input.Byte() | (input.Byte() << 8);
  return raw % count;
}

}  // namespace
}  // namespace kpx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx::fuzz;
  FuzzInput input(data, size);
  kpx::TStringList list;
  Model model;
  for (int step = 0; step < 256; ++step) {
    const uint8_t op = input.Byte();
    std::string_view probe;
    switch (op % 9) {
      case 0: {
        const std::string_view text = input.Text();
        const int32_t index = list.Append(text);
        FUZZ_CHECK(index == static_cast<int32_t>(model.entries.size()), "Append index");
        model.entries.emplace_back(text);
        break;
      }
      case 1:
        if (list.Count() > 0) {
          const int32_t index = PickIndex(input, list.Count());
          const std::string_view text = input.Text();
          list.ReplaceAt(index, text);
          model.entries[index] = text;
        }
        break;
      case 2:
        if (list.Count() > 0) {
          const int32_t index = PickIndex(input, list.Count());
          list.RemoveAt(index);
          model.entries.erase(model.entries.begin() + index);
        }
        break;
      case 3:
        // Rare, so that lists can grow: of the op values of this case only 3 empties the list.
        if (op / 9 == 0) {
          list.RemoveAll();
          model.entries.clear();
        }
        break;
      case 4:
      case 5: {
        const std::string_view name = input.Text();
        const std::string_view value = input.Text();
        list.SetValueOf(name, value);
        model.SetValueOf(name, value);
        probe = name;
        break;
      }
      case 6: {
        const std::string_view text = input.Text();
        list.FromText(text);
        model.FromText(text);
        CheckFirstValues(text, list);
        break;
      }
      case 7: {
        // A run of entries whose names repeat: base + (i mod k) + "=" + i.
        const int count = list.Count() < 4096 ? 1 + input.Byte() * 2 : 0;
        const int k = 1 + input.Byte() % 8;
        const std::string base(input.Text());
        for (int i = 0; i < count; ++i) {
          const std::string entry = base + std::to_string(i % k) + "=" + std::to_string(i);
          list.Append(entry);
          model.entries.push_back(entry);
        }
        break;
      }
      case 8: {
        // Round trip: ToText, then FromText of it, gives the same entries when no entry holds a
        // line break.
        const std::string text = list.ToText();
        FUZZ_CHECK(text == model.ToText(), "ToText of " + Describe(list));
        bool plain = true;
        for (const std::string& e : model.entries) {
          plain = plain && e.find_first_of("\r\n") == std::string::npos;
        }
        kpx::TStringList copy;
        copy.FromText(text);
        Model reread;
        reread.FromText(text);
        CheckSame(copy, reread, {});
        if (plain) CheckSame(copy, model, {});
        break;
      }
    }
    CheckSame(list, model, probe);
    if (input.empty()) break;
  }
  return 0;
}

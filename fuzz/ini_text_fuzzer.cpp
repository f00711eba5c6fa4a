// The initialization-file reader: any bytes, decoded as the reader decodes a file (byte-order
// marks included), then read for one section in one pass. The one-pass entries must equal the
// key list with a lookup of each key, which read the text again for every key.
#include <string>
#include <vector>

#include "common/ini_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx::fuzz;
  FuzzInput input(data, size);
  const uint8_t control = input.Byte();
  // Mostly the section the module reads; sometimes one named by the input.
  const std::string section = (control & 3) == 3 ? std::string(input.Text()) : "ScriptNames";
  const std::string text = kpx::IniTextFromBytes(std::string(input.Rest()));

  const std::vector<kpx::platform::IniEntry> entries = kpx::IniSectionEntries(text, section);
  const std::vector<std::string> keys = kpx::IniSectionKeys(text, section);
  FUZZ_CHECK(entries.size() == keys.size(), "entries and key list differ in length");
  for (size_t i = 0; i < keys.size(); ++i) {
    FUZZ_CHECK(entries[i].key == keys[i], "key " + Printable(keys[i]));
    FUZZ_CHECK(!keys[i].empty(), "an empty key in the list");
    const std::string value = kpx::IniValue(text, section, keys[i], "\x01");
    FUZZ_CHECK(entries[i].value == value, "value of " + Printable(keys[i]) + ": " +
                                              Printable(entries[i].value) + ", lookup " +
                                              Printable(value));
  }
  return 0;
}

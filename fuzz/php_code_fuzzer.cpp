// The PHP code reader on arbitrary text (each byte one code unit), from an arbitrary position.
//
// Invariants: the end lies between the start and the end of the text; code that ends at a
// closing tag ends at a "?>"; code that runs to the end of the text ends at its size; and the
// reading is local: cut the text just after the "?>" or the halt statement that ended the code,
// and the reader gives the same answer.
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/php_code.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx;
  fuzz::FuzzInput input(data, size);
  const std::size_t skip = input.Byte() % 8;
  const std::string_view bytes = input.Rest();
  const std::u16string text(bytes.begin(), bytes.end());
  const std::size_t begin = std::min(skip, text.size());

  const host::PhpCode code = host::ReadPhpCode(text, begin);
  const std::string what = fuzz::Printable(text);
  FUZZ_CHECK(code.end >= begin && code.end <= text.size(), "end outside the text: " + what);
  switch (code.how) {
    case host::PhpCodeEnd::kCloseTag:
      FUZZ_CHECK(text.compare(code.end, 2, u"?>") == 0, "closing tag not at ?>: " + what);
      break;
    case host::PhpCodeEnd::kEndOfText:
      FUZZ_CHECK(code.end == text.size(), "open code ends early: " + what);
      break;
    case host::PhpCodeEnd::kHalt:
      break;
  }
  const std::u16string cut = text.substr(0, code.end + 2);
  FUZZ_CHECK(host::ReadPhpCode(cut, begin) == code, "the reading is not local: " + what);
  return 0;
}

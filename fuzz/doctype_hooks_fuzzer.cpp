// Markwell's DOCTYPE parse and assemble hooks, called through the addresses the module
// registers, with host buffers of exactly the contract's capacity.
//
// Invariants: the parse answers false and writes the field text, four lines "type=", "scope=",
// "dtd=" and "uri=" with their values, each ended by CR LF, the words without blanks, no line
// break inside a value, whenever it fits (it is never longer than the declaration plus 27
// bytes), and nothing otherwise; assembling those fields under "!DOCTYPE" and parsing the result
// gives the same fields again; any field text assembles without writing past the buffer; the
// guard bytes after every buffer stay untouched.
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/plugin_host.h"

namespace kpx::fuzz {
namespace {

TParseHook g_parse = nullptr;
TAssembleHook g_assemble = nullptr;

constexpr size_t kEmptyFieldTextSize = 27;

// Parses, checks the field text and returns it; returns nothing when the buffer was left alone.
std::optional<std::string> Parse(const ExactText& declaration) {
  GuardedBuffer buffer;
  buffer.Store("");
  const KpxBool answer = g_parse(declaration.get(), buffer.data(), nullptr);
  FUZZ_CHECK(answer == 0, "the parse hook did not answer false");
  const std::string_view fields = buffer.CheckedText();
  if (buffer.Unchanged()) {
    FUZZ_CHECK(declaration.size() + kEmptyFieldTextSize + 1 > GuardedBuffer::kCapacity,
               "a field text that fits was not written");
    return std::nullopt;
  }
  const std::string detail = "fields " + Printable(fields.substr(0, 300)) + " of " +
                             Printable(declaration.view().substr(0, 300));
  FUZZ_CHECK(fields.size() <= declaration.size() + kEmptyFieldTextSize, detail);
  std::string_view rest = fields;
  const std::string_view names[] = {"type=", "scope=", "dtd=", "uri="};
  for (int i = 0; i < 4; ++i) {
    FUZZ_CHECK(rest.substr(0, names[i].size()) == names[i], detail);
    rest.remove_prefix(names[i].size());
    const size_t line_end = rest.find_first_of("\r\n");
    FUZZ_CHECK(line_end != std::string_view::npos && rest.substr(line_end, 2) == "\r\n", detail);
    const std::string_view value = rest.substr(0, line_end);
    if (i < 2) {
      for (const char c : value) FUZZ_CHECK(!IsBlank(static_cast<unsigned char>(c)), detail);
    }
    rest.remove_prefix(line_end + 2);
  }
  FUZZ_CHECK(rest.empty(), detail);
  return std::string(fields);
}

std::optional<std::string> Assemble(const char* tag_name, const ExactText& fields) {
  GuardedBuffer buffer;
  buffer.Store("");
  g_assemble(tag_name, fields.get(), buffer.data());
  const std::string_view text = buffer.CheckedText();
  if (buffer.Unchanged()) return std::nullopt;
  // Never longer than the tag name and the field text together.
  FUZZ_CHECK(text.size() <= std::string_view(tag_name).size() + fields.size() + 2,
             "assembled text longer than its parts");
  return std::string(text);
}

}  // namespace
}  // namespace kpx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace kpx::fuzz;
  const auto hooks = ParseAssembleHooks(LoadPlugin("Markwell.kpx"), "!DOCTYPE");
  g_parse = hooks.first;
  g_assemble = hooks.second;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx::fuzz;
  FuzzInput input(data, size);
  const uint8_t padding = input.Byte();
  std::string declaration(input.Text());
  // One input in eight is padded to near the capacity of the field buffer (27 bytes less), so
  // that the field text comes close to the end of the buffer and past it.
  if ((padding & 7) == 7) {
    const size_t target = GuardedBuffer::kCapacity - kEmptyFieldTextSize - 32 + (padding >> 3);
    if (declaration.size() < target) declaration += std::string(target - declaration.size(), 'd');
  }
  const ExactText parsed_text(declaration);
  const std::optional<std::string> fields = Parse(parsed_text);

  // Any field text assembles safely, under any tag name.
  const ExactText tag_name(input.Text());
  const ExactText free_fields(input.Rest());
  Assemble(tag_name.get(), free_fields);

  if (!fields) return 0;
  const ExactText field_text(*fields);
  const std::optional<std::string> assembled = Assemble("!DOCTYPE", field_text);
  if (!assembled) return 0;
  const std::optional<std::string> again = Parse(ExactText(*assembled));
  FUZZ_CHECK(again.has_value(), "the assembled declaration did not parse");
  FUZZ_CHECK(*again == *fields, "round trip: " + Printable(declaration.substr(0, 300)) + " gave " +
                                    Printable(*fields) + ", assembled " + Printable(*assembled) +
                                    ", parsed again " + Printable(*again));
  return 0;
}

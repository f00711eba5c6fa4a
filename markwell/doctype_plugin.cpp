#include "markwell/doctype_plugin.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>

#include "common/first_values.h"
#include "common/string_list.h"
#include "common/text.h"
#include "markwell/host_text.h"

namespace kpx {
namespace {

// The field list with four empty values, one name per line.
constexpr char kEmptyFields[] = "type=\rscope=\rdtd=\ruri=";
enum FieldIndex : int32_t { kType = 0, kScope = 1, kDtd = 2, kUri = 3 };
// The field names in FieldIndex order, as the assemble hook looks them up.
constexpr std::array<std::string_view, 4> kFieldNames = {"type", "scope", "dtd", "uri"};

// The parse reads the declaration as a NUL-terminated text, forward: it never measures the text
// and stops after the second literal, so a declaration of megabytes is read only as far as its
// fields reach, each byte once (a literal's closing quote is found by the C library's search for
// a byte, which stops at the NUL); only a literal never closed is read again, to its end.

// Moves `at` past the blanks (and other bytes of value 1 to 32) in front of it.
void SkipBlanks(const char*& at) {
  while (IsBlank(static_cast<unsigned char>(*at))) ++at;
}

// Cuts the text up to the first blank or the end from `at`, and moves `at` past it and that one
// blank.
std::string_view CutWord(const char*& at) {
  const char* end = at;
  while (*end != '\0' && !IsBlank(static_cast<unsigned char>(*end))) ++end;
  const std::string_view word(at, static_cast<std::size_t>(end - at));
  at = *end == '\0' ? end : end + 1;
  return word;
}

// Cuts a literal from `at` when one opens there with a double quote or an apostrophe: its value
// runs to the next occurrence of that same byte, which goes with it, and the blanks after it go
// too. A literal that is never closed takes the rest of the text but for the blanks that end
// it. Answers the empty text and leaves `at` alone when no literal opens there.
std::string_view CutLiteral(const char*& at) {
  if (*at != '"' && *at != '\'') return {};
  const char* const open = at + 1;
  const char* const close = std::strchr(open, *at);
  if (close == nullptr) {
    std::string_view value(open);
    at = open + value.size();
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= 32) value.remove_suffix(1);
    return value;
  }
  at = close + 1;
  SkipBlanks(at);
  return std::string_view(open, static_cast<std::size_t>(close - open));
}

// Appends ` value` when the value is not empty.
void AppendWord(std::string& out, std::string_view value) {
  if (value.empty()) return;
  out += ' ';
  out += value;
}

// Appends a space and the value as a literal: between apostrophes when it holds a double quote
// and no apostrophe, so that it reads back whole; between double quotes otherwise.
void AppendLiteral(std::string& out, std::string_view value) {
  const char quote =
      (value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos)
          ? '\''
          : '"';
  out += ' ';
  out += quote;
  out += value;
  out += quote;
}

}  // namespace

KpxBool KPX_CALL DoctypeParseHook(const char* declaration, char* field_buffer, void* /*unused*/) {
  assert(field_buffer != nullptr);
  const char* at = declaration == nullptr ? "" : declaration;
  SkipBlanks(at);
  CutWord(at);  // the tag name, whatever it reads
  SkipBlanks(at);

  std::array<std::string_view, 4> values;
  values[kType] = CutWord(at);
  SkipBlanks(at);
  values[kScope] = CutWord(at);
  SkipBlanks(at);
  values[kDtd] = CutLiteral(at);
  values[kUri] = CutLiteral(at);
  // Whatever is left (a third literal, an internal subset, an unquoted identifier) is dropped.

  TStringList fields;
  fields.FromText(kEmptyFields);
  // The field text has one line "name=value" + CR LF per field. One that cannot fit the host's
  // buffer is not written, so it is not built either: megabytes of literals cost one pass over
  // the declaration and no copies.
  std::size_t size = 0;
  for (int32_t index = kType; index <= kUri; ++index) {
    size += fields.EntryAt(index).size() + values[index].size() + 2;
  }
  if (size >= KPX_HOST_BUFFER_CAPACITY) return 0;

  for (int32_t index = kType; index <= kUri; ++index) {
    std::string entry = fields.EntryAt(index) + std::string(values[index]);
    // The field text holds one line per field, so line breaks inside a literal become spaces.
    for (char& c : entry) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    fields.ReplaceAt(index, entry);
  }
  WriteHostBuffer(fields.ToText(), field_buffer);
  return 0;
}

void KPX_CALL DoctypeAssembleHook(const char* tag_name, const char* field_text,
                                  char* declaration_buffer) {
  assert(declaration_buffer != nullptr);
  // The field text is read as a list of name=value lines would be, but only for the first
  // value of each field: a text of many lines costs one pass over it and no list.
  std::array<std::string_view, 4> values;
  FirstValuesOf(InputText(field_text), kFieldNames, values);

  std::string out(InputText(tag_name));
  AppendWord(out, values[kType]);
  AppendWord(out, values[kScope]);
  const std::string_view dtd = values[kDtd];
  const std::string_view uri = values[kUri];
  // An empty public identifier still stands before a system identifier, so that the system
  // identifier keeps its place when the declaration is read again.
  if (!dtd.empty() || !uri.empty()) AppendLiteral(out, dtd);
  if (!uri.empty()) AppendLiteral(out, uri);

  WriteHostBuffer(out, declaration_buffer);
}

}  // namespace kpx

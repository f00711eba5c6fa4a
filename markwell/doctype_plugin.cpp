#include "markwell/doctype_plugin.h"

#include <array>
#include <cassert>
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

// Cuts the text up to the first blank from the front of `rest`, together with that one blank;
// the whole of `rest` when it holds no blank.
std::string_view CutWord(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(static_cast<unsigned char>(rest[end]))) ++end;
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return word;
}

// Cuts a literal from the front of `rest` when it opens with a double quote or an apostrophe:
// its value runs to the next occurrence of that same byte, which goes with it, and the blanks
// after it go too. A literal that is never closed takes all of `rest`. Answers the empty text
// and leaves `rest` alone when no literal opens there.
std::string_view CutLiteral(std::string_view& rest) {
  if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return {};
  const char quote = rest.front();
  rest.remove_prefix(1);
  const std::size_t close = rest.find(quote);
  const std::string_view value = rest.substr(0, close);
  if (close == std::string_view::npos) {
    rest = {};
  } else {
    rest = TrimBlanks(rest.substr(close + 1));
  }
  return value;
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
  std::string_view rest = TrimBlanks(InputText(declaration));
  CutWord(rest);  // the tag name, whatever it reads
  rest = TrimBlanks(rest);

  std::array<std::string_view, 4> values;
  values[kType] = CutWord(rest);
  rest = TrimBlanks(rest);
  values[kScope] = CutWord(rest);
  rest = TrimBlanks(rest);
  values[kDtd] = CutLiteral(rest);
  values[kUri] = CutLiteral(rest);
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

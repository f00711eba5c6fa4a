/*
 * Walks the directive once with a small state machine that pairs a name with the value after its
 * "=", and stops at the first Language attribute that has a value. Name and value are held as
 * offsets into the content, so the answer is a view into the caller's text and is valid only as
 * long as that text. A name without "=" is overwritten by the next one.
 */
#include "host/asp_directive.h"

#include "host/html_chars.h"

namespace kpx::host {

std::optional<std::u16string_view> DirectiveLanguage(std::u16string_view content) {
  enum class Directive { kBeforeName, kName, kAfterName, kBeforeValue, kQuotedValue, kValue };
  Directive state = Directive::kBeforeName;
  std::size_t name_begin = 0, name_end = 0, value_begin = 0;
  char16_t quote = 0;
  // A value ends at `end`: the answer when it is a non-empty Language.
  const auto language_at = [&](std::size_t end) -> std::optional<std::u16string_view> {
    // The reset comes before the test, so a refused value still sends the scan on to the next
    // name: Language="" Language=JScript answers JScript.
    state = Directive::kBeforeName;
    const std::u16string_view name = content.substr(name_begin, name_end - name_begin);
    if (end == value_begin || !SameIgnoringAsciiCase(name, u"language")) return std::nullopt;
    return content.substr(value_begin, end - value_begin);
  };
  for (std::size_t p = 0; p < content.size(); ++p) {
    const char16_t c = content[p];
    std::optional<std::u16string_view> language;
    switch (state) {
      case Directive::kBeforeName:
        // "@" opens the directive; "=" cannot start a name.
        if (!IsHtmlSpace(c) && c != '@' && c != '=') {
          name_begin = p;
          name_end = p + 1;
          state = Directive::kName;
        }
        break;
      case Directive::kName:
        if (c == '=') {
          state = Directive::kBeforeValue;
        } else if (IsHtmlSpace(c)) {
          state = Directive::kAfterName;
        } else {
          name_end = p + 1;
        }
        break;
      case Directive::kAfterName:
        // Blanks may stand around "="; anything else starts the next name.
        if (c == '=') {
          state = Directive::kBeforeValue;
        } else if (!IsHtmlSpace(c)) {
          name_begin = p;
          name_end = p + 1;
          state = Directive::kName;
        }
        break;
      case Directive::kBeforeValue:
        if (c == '"' || c == '\'') {
          quote = c;
          value_begin = p + 1;
          state = Directive::kQuotedValue;
        } else if (!IsHtmlSpace(c)) {
          value_begin = p;
          state = Directive::kValue;
        }
        break;
      case Directive::kQuotedValue:
        if (c == quote) language = language_at(p);
        break;
      case Directive::kValue:
        if (IsHtmlSpace(c)) language = language_at(p);
        break;
    }
    if (language) return language;
  }
  // A value that the end of the directive cuts off still counts.
  if (state == Directive::kValue || state == Directive::kQuotedValue) {
    // For @Language=VBScript the name spans 1 to 9 and the value starts at 10. No blank follows,
    // so the loop ends in kValue and the answer spans 10 to 18.
    return language_at(content.size());
  }
  return std::nullopt;
}

}  // namespace kpx::host

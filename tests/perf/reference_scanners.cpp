/*
 * Steps through a script with a small state machine and passes the procedure headers it finds to
 * Collect, the callback that the tests also hand to the optimised scanners. Both scans act on
 * keywords only outside strings and comments, and end early once Collect answers 0. The brace scan
 * works directly on UTF-16 units, while the VBScript scan works on a converted byte copy and needs
 * a byte-to-character map to report its positions. The TITLE check keeps no state and builds its
 * reports without the callback.
 */
#include "tests/perf/reference_scanners.h"

#include "common/text.h"

namespace kpx::reference {
namespace {

// NUL is no blank, so a loop that skips blanks through At stops at the end of the text.
bool Blank(char16_t c) { return c >= 1 && c <= 32; }
bool NameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'$';
}
bool NamePart(char16_t c) { return NameStart(c) || (c >= u'0' && c <= u'9'); }

// The character at p, or NUL past the end: the content as a NUL-terminated text.
char16_t At(std::u16string_view text, std::size_t p) { return p < text.size() ? text[p] : 0; }

// The item only points at the label and at `lang`, which is enough because Collect copies both
// before it returns.
bool Call(const std::u16string& label, std::size_t start, std::size_t end,
          std::string_view language, Report& report) {
  const std::string lang(language);
  const TTreeItem item{label.c_str(), static_cast<int32_t>(start), static_cast<int32_t>(end),
                       lang.c_str()};
  return Collect(&item, &report) != 0;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Item& item) {
  os << "{\"";
  for (const char16_t c : item.label) {
    if (c >= 32 && c < 127) {
      os << static_cast<char>(c);
    } else {
      os << "\\u" << std::hex << static_cast<int>(c) << std::dec;
    }
  }
  return os << "\", " << item.start << ", " << item.end << ", \"" << item.language << "\"}";
}

KpxBool KPX_CALL Collect(const TTreeItem* item, void* user_data) {
  auto* report = static_cast<Report*>(user_data);
  report->items.push_back(Item{item->Label, item->Start, item->End, item->Language});
  // The count includes the item just stored, so with `stop_after` 1 the first item is kept and the
  // answer is already false.
  return report->stop_after < 0 || static_cast<int>(report->items.size()) < report->stop_after;
}

Report ScanBraceFunctions(std::string_view language, std::u16string_view content, int stop_after) {
  Report report;
  report.stop_after = stop_after;
  // The scan covers the characters before the first NUL.
  const std::u16string_view text = content.substr(0, content.find(u'\0'));
  enum class State { Outside, InDoubleQuote, InSingleQuote, InBlockComment, InLineComment };
  State state = State::Outside;
  // Open braces since the last reported header; headers are looked for only at 0, so nested
  // functions are not reported.
  int depth = 0;
  std::size_t p = 0;
  while (p < text.size()) {
    const char16_t c = text[p];
    const char16_t n = At(text, p + 1);
    const bool in_string = state == State::InDoubleQuote || state == State::InSingleQuote;
    if ((c == u'\r' || c == u'\n') && state == State::InLineComment) {
      state = State::Outside;
    } else if (c == u'"' && state == State::Outside) {
      state = State::InDoubleQuote;
    } else if (c == u'"' && state == State::InDoubleQuote) {
      state = State::Outside;
    } else if (c == u'\'' && state == State::Outside) {
      state = State::InSingleQuote;
    } else if (c == u'\'' && state == State::InSingleQuote) {
      state = State::Outside;
    } else if (c == u'\\' && in_string && n != 0) {
      // Skips the escaped unit too, so an escaped quote does not end the string. A backslash that
      // is the text's last unit has n == 0 and is stepped over alone.
      p += 2;
      continue;
    } else if (c == u'/' && state == State::Outside && n == u'*') {
      state = State::InBlockComment;
      p += 2;
      continue;
    } else if (c == u'/' && state == State::Outside && n == u'/') {
      state = State::InLineComment;
      p += 2;
      continue;
    } else if (c == u'*' && state == State::InBlockComment && n == u'/') {
      state = State::Outside;
      p += 2;
      continue;
    } else if (c == u'f' && state == State::Outside && depth == 0) {
      if (text.substr(p, 9) == u"function ") {
        const std::size_t q = p + 9;
        std::size_t a = q;
        while (Blank(At(text, a))) ++a;
        if (a >= text.size()) return report;
        if (!NameStart(text[a])) {
          // Resumes right after the keyword, not after the word that failed, so in "function
          // function a(" the second keyword is still found.
          p = q;
          continue;
        }
        std::size_t b = a + 1;
        while (NamePart(At(text, b))) ++b;
        if (b >= text.size()) return report;
        std::size_t r = b;
        while (Blank(At(text, r))) ++r;
        if (r >= text.size()) return report;
        if (text[r] != u'(') {
          p = q;
          continue;
        }
        // A raw search: a brace inside a string or comment between the parenthesis and the body
        // counts as well.
        const std::size_t brace = text.find(u'{', r);
        if (brace == std::u16string_view::npos) return report;
        // In "function a(x) {" a is 9, r is 10 and the brace is at 14: the item is "function a()"
        // from 0 to 10, and the scan goes on at 15. Blanks before the parenthesis stay in the
        // label, as in "function a ()".
        const std::u16string label = u"function " + std::u16string(text.substr(a, r - a)) + u"()";
        if (!Call(label, p, r, language, report)) return report;
        depth = 1;
        p = brace + 1;
        continue;
      }
    } else if (c == u'{' && state == State::Outside && depth > 0) {
      // Braces count only inside a reported function, so a stray "}" cannot take the depth below 0
      // and a function inside a plain block is still found.
      ++depth;
    } else if (c == u'}' && state == State::Outside && depth > 0) {
      --depth;
    }
    ++p;
  }
  return report;
}

Report ScanVbProcedures(std::string_view language, std::u16string_view content,
                        AnsiConversion to_ansi, int stop_after) {
  Report report;
  report.stop_after = stop_after;
  const std::u16string_view text = content.substr(0, content.find(u'\0'));
  const std::string copy = to_ansi(text);
  // The character that each byte of the copy came from, one character converted at a time; the
  // end of the copy maps to the end of the content.
  std::vector<int32_t> character_of_byte;
  // The pieces must add up to as many bytes as the whole conversion gave, since bytes of `copy`
  // index this map. A surrogate pair is converted as one piece, and a character of two bytes at
  // unit 3 adds two entries of 3.
  for (std::size_t units = 0; units < text.size();) {
    std::size_t next = units + 1;
    if (text[units] >= 0xD800 && text[units] <= 0xDBFF && next < text.size() &&
        text[next] >= 0xDC00 && text[next] <= 0xDFFF) {
      ++next;
    }
    character_of_byte.resize(
        character_of_byte.size() + to_ansi(text.substr(units, next - units)).size(),
        static_cast<int32_t>(units));
    units = next;
  }
  // Lets a name that runs to the last byte have an end position.
  character_of_byte.push_back(static_cast<int32_t>(text.size()));
  const auto character_of = [&](std::size_t byte) { return character_of_byte[byte]; };
  const auto keyword_at = [&](std::size_t i, std::string_view keyword) {
    // `i` must not exceed the size of the copy, or the unsigned difference wraps around.
    return copy.size() - i >= keyword.size() &&
           LocaleSameText(std::string_view(copy).substr(i, keyword.size()), keyword);
  };
  const auto name_byte = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };

  enum class State { Outside, InQuote, InComment };
  State state = State::Outside;
  bool in_sub = false;
  bool in_function = false;
  std::size_t i = 0;
  while (i < copy.size()) {
    const char b = copy[i];
    if (b == '"') {
      if (state == State::Outside) {
        state = State::InQuote;
      } else if (state == State::InQuote) {
        // A doubled quote closes the string and opens it again at once, so it needs no case of its
        // own.
        state = State::Outside;
      }
      ++i;
      continue;
    }
    if (b == '\'') {
      if (state == State::Outside) state = State::InComment;
      ++i;
      continue;
    }
    if (b == '\r' || b == '\n') {
      // Only a comment ends with its line; an open string runs on.
      if (state == State::InComment) state = State::Outside;
      ++i;
      continue;
    }
    if (state != State::Outside) {
      ++i;
      continue;
    }
    std::string_view opened;
    // At most one of the two flags is set, so no procedure opens inside another. No word boundary
    // is asked for: a keyword also counts at the tail of a longer word.
    if (!in_sub && !in_function && keyword_at(i, "sub ")) {
      in_sub = true;
      opened = "Sub ";
    } else if (in_sub && keyword_at(i, "end sub")) {
      in_sub = false;
      // The whole phrase is passed, or the "sub " in "end sub " would open a new procedure.
      i += 7;
      continue;
    } else if (!in_sub && !in_function && keyword_at(i, "function ")) {
      in_function = true;
      opened = "Function ";
    } else if (in_function && keyword_at(i, "end function")) {
      in_function = false;
      i += 12;
      continue;
    } else {
      ++i;
      continue;
    }
    // In "Sub ab(" name is 4 and end is 6, giving "Sub ab()" from 0 to 6. The name may be empty,
    // but `end` still lies past the keyword, so the scan moves on.
    std::size_t name = i + opened.size();
    while (name < copy.size() && (copy[name] == ' ' || copy[name] == '\t')) ++name;
    std::size_t end = name;
    while (end < copy.size() && name_byte(copy[end])) ++end;
    std::u16string label;
    for (const char c : std::string(opened) + copy.substr(name, end - name) + "()") {
      label.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    const std::string lang(language);
    const TTreeItem item{label.c_str(), character_of(i), character_of(end), lang.c_str()};
    if (Collect(&item, &report) == 0) return report;
    i = end;
  }
  return report;
}

std::vector<TitleReport> TitleCheck(std::u16string_view content) {
  std::vector<TitleReport> reports;
  for (std::size_t p = 0; p < content.size() && content[p] != 0; ++p) {
    if (content[p] != u'<' && content[p] != u'>') continue;
    // The prefix is 11 bytes long with its accented letter as a single byte, so the symbol is
    // Message[11], where the test's callback reads it.
    std::string message = "Le symb\xF4le ";
    message += static_cast<char>(content[p]);
    message += " n'est pas recommend\xE9 dans la balise <TITLE>";
    reports.push_back(TitleReport{static_cast<int32_t>(p), message});
  }
  return reports;
}

}  // namespace kpx::reference

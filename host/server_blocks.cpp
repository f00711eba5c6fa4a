#include "host/server_blocks.h"

#include <algorithm>

namespace kpx::host {
namespace {

// The blanks that PHP requires after "<?php".
constexpr bool IsPhpOpenerBlank(char16_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The blanks that may stand between "<%" and the "@" of a directive.
constexpr bool IsHtmlSpace(char16_t c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

constexpr char16_t AsciiLower(char16_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view word) {
  return text.size() >= word.size() &&
         std::equal(word.begin(), word.end(), text.begin(),
                    [](char16_t w, char16_t t) { return w == AsciiLower(t); });
}

// Where a PHP block's code ends: the "?>", or the end of the text.
std::size_t PhpCodeEnd(std::u16string_view text, std::size_t from) {
  enum class Php { kCode, kSingleQuote, kDoubleQuote, kBacktick, kLineComment, kBlockComment };
  Php state = Php::kCode;
  const std::size_t size = text.size();
  const auto next = [&](std::size_t p) { return p + 1 < size ? text[p + 1] : u'\0'; };
  for (std::size_t p = from; p < size; ++p) {
    const char16_t c = text[p];
    switch (state) {
      case Php::kCode:
        if (c == '?' && next(p) == '>') return p;
        if (c == '\'') state = Php::kSingleQuote;
        if (c == '"') state = Php::kDoubleQuote;
        if (c == '`') state = Php::kBacktick;
        if (c == '#') state = Php::kLineComment;
        if (c == '/' && (next(p) == '/' || next(p) == '*')) {
          state = next(p) == '/' ? Php::kLineComment : Php::kBlockComment;
          ++p;
        }
        break;
      case Php::kSingleQuote:
      case Php::kDoubleQuote:
      case Php::kBacktick: {
        // A backslash steps over the next character; the string's own quote ends it.
        const char16_t quote = state == Php::kSingleQuote   ? u'\''
                               : state == Php::kDoubleQuote ? u'"'
                                                            : u'`';
        if (c == '\\') {
          ++p;
        } else if (c == quote) {
          state = Php::kCode;
        }
        break;
      }
      case Php::kLineComment:
        if (c == '?' && next(p) == '>') return p;
        if (c == '\n' || c == '\r') state = Php::kCode;
        break;
      case Php::kBlockComment:
        if (c == '*' && next(p) == '/') {
          state = Php::kCode;
          ++p;
        }
        break;
    }
  }
  return size;
}

}  // namespace

std::optional<ServerOpening> ServerBlockOpensAt(std::u16string_view text, std::size_t position,
                                                ServerOpeners openers) {
  const std::u16string_view rest = text.substr(std::min(position, text.size()));
  if (rest.size() < 2 || rest[0] != '<') return std::nullopt;
  if (rest[1] == '%') {
    if (openers == ServerOpeners::kPhpOnly) return std::nullopt;
    std::size_t after = 2;
    while (after < rest.size() && IsHtmlSpace(rest[after])) ++after;
    const bool directive = after < rest.size() && rest[after] == '@';
    return ServerOpening{directive ? ServerBlockKind::kAspDirective : ServerBlockKind::kAsp, 2};
  }
  if (rest.starts_with(u"<?=")) return ServerOpening{ServerBlockKind::kPhp, 3};
  // "<?php" in any letter case, then a blank or the end of the text; "<?phpx" or "<?php" and a
  // form feed is text, and so is "<?" alone.
  if (StartsWithIgnoringCase(rest, u"<?php") && (rest.size() == 5 || IsPhpOpenerBlank(rest[5]))) {
    return ServerOpening{ServerBlockKind::kPhp, 5};
  }
  return std::nullopt;
}

std::size_t AspCodeEnd(std::u16string_view text, std::size_t begin) {
  const std::size_t end = text.find(u"%>", std::min(begin, text.size()));
  return end == std::u16string_view::npos ? text.size() : end;
}

std::optional<ServerBlock> ReadServerBlock(std::u16string_view text, std::size_t position,
                                           ServerOpeners openers) {
  const std::optional<ServerOpening> opening = ServerBlockOpensAt(text, position, openers);
  if (!opening) return std::nullopt;
  const std::size_t content = std::min(position + opening->length, text.size());
  const std::size_t content_end = opening->kind == ServerBlockKind::kPhp
                                      ? PhpCodeEnd(text, content)
                                      : AspCodeEnd(text, content);
  ServerBlock block;
  block.kind = opening->kind;
  block.closed = content_end < text.size();
  block.content = {content, content_end};
  block.whole = {position, block.closed ? content_end + 2 : content_end};
  return block;
}

}  // namespace kpx::host

#include "host/server_blocks.h"

#include <algorithm>

#include "common/unit_vectors.h"
#include "host/php_code.h"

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
  // From "%" to "%", eight units a step over everything else.
  for (std::size_t at = std::min(begin, text.size()); at < text.size(); ++at) {
    at += vec::FirstMarkedWithin(text.data() + at, text.size() - at,
                                 [](vec::Units u) { return u == '%'; });
    if (at + 1 < text.size() && text[at + 1] == '>') return at;
  }
  return text.size();
}

std::optional<ServerBlock> ReadServerBlock(std::u16string_view text, std::size_t position,
                                           ServerOpeners openers) {
  const std::optional<ServerOpening> opening = ServerBlockOpensAt(text, position, openers);
  if (!opening) return std::nullopt;
  ServerBlock block;
  block.kind = opening->kind;
  block.content.begin = std::min(position + opening->length, text.size());
  bool delimited = false;  // ended by its own "?>" or "%>"
  if (opening->kind == ServerBlockKind::kPhp) {
    const PhpCode code = ReadPhpCode(text, block.content.begin);
    block.content.end = code.end;
    block.closed = code.how != PhpCodeEnd::kEndOfText;
    block.halts = code.how == PhpCodeEnd::kHalt;
    delimited = code.how == PhpCodeEnd::kCloseTag;
  } else {
    block.content.end = AspCodeEnd(text, block.content.begin);
    block.closed = delimited = block.content.end < text.size();
  }
  // A block left open, or a halt, takes the rest of the text.
  block.whole = {position, delimited ? block.content.end + 2 : text.size()};
  return block;
}

}  // namespace kpx::host

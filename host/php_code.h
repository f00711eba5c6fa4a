// The PHP code reader of the page reader: where the code of a PHP block ends, read as PHP 8.2's
// own lexer reads it.
//
// A block opened by "<?php" or "<?=" holds code up to the first "?>" that stands in code: not
// inside a string ('...', "...", `...`), a heredoc or nowdoc body (<<<LABEL, <<<"LABEL",
// <<<'LABEL', closed by the label at the start of a line, indented or not), or a block comment.
// A one-line comment ("//" or "#") ends at the line end or just before "?>"; "#[" opens a PHP 8
// attribute, which is code. Interpolated code inside double-quoted strings, backticks and
// heredocs ("{$...}" and "${...}") is code as well, with its own strings and heredocs. The
// statement "__halt_compiler();" (any letter case) ends PHP's reading of the file: nothing
// after it is code, nor page.
//
// One forward pass with explicit states and a stack of the strings that interpolation has
// entered; linear in the length of the code read. Pure: no state is kept between calls.
#ifndef KPX_HOST_PHP_CODE_H_
#define KPX_HOST_PHP_CODE_H_

#include <cstddef>
#include <string_view>

namespace kpx::host {

// How the code of a PHP block ends.
enum class PhpCodeEnd {
  kCloseTag,   // at a "?>"; the page goes on after it
  kEndOfText,  // the text ends first, inside the code, a string, a comment or a heredoc body
  kHalt,       // with "__halt_compiler": the rest of the text is neither code nor page
};

struct PhpCode {
  // Where the code ends: the "?>" (also when it ends the halt statement), the end of the text,
  // or just after the halt statement. A halt statement that is not "(" ")" ";" ends where it
  // goes wrong (PHP refuses such a file).
  std::size_t end = 0;
  PhpCodeEnd how = PhpCodeEnd::kEndOfText;
  friend bool operator==(const PhpCode&, const PhpCode&) = default;
};

// Reads the code that starts at `begin`, just after the opening "<?php" or "<?=".
// REQUIRES: begin <= text.size().
PhpCode ReadPhpCode(std::u16string_view text, std::size_t begin);

// The same reading one unit at a time, without the strides over code, names, strings and
// comments that ReadPhpCode takes: the plain form that the differential tests compare
// ReadPhpCode with.
PhpCode ReadPhpCodeUnitByUnit(std::u16string_view text, std::size_t begin);

}  // namespace kpx::host

#endif  // KPX_HOST_PHP_CODE_H_

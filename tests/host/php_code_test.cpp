#include "host/php_code.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/encoding.h"

namespace kpx::host {
namespace {

// The code as it stands after "<?php ", and the code that PHP reads before the block ends.
struct Case {
  std::u16string_view code;
  std::u16string_view read;
  PhpCodeEnd how;
};

void ExpectEnds(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.code));
    const PhpCode got = ReadPhpCode(c.code, 0);
    EXPECT_EQ(Utf16ToUtf8(c.code.substr(0, got.end)), Utf16ToUtf8(c.read));
    EXPECT_EQ(got.how, c.how);
  }
}

constexpr PhpCodeEnd kClose = PhpCodeEnd::kCloseTag;
constexpr PhpCodeEnd kEnd = PhpCodeEnd::kEndOfText;
constexpr PhpCodeEnd kHalt = PhpCodeEnd::kHalt;

TEST(PhpCode, StringsAndCommentsHideTheClosingTag) {
  ExpectEnds({
      {u"echo 1; ?> x ?>", u"echo 1; ", kClose},
      {u"echo '?>'; ?>", u"echo '?>'; ", kClose},
      {u"echo 'it\\'s ?>'; ?>", u"echo 'it\\'s ?>'; ", kClose},
      {u"echo \"a\\\"?>\"; ?>", u"echo \"a\\\"?>\"; ", kClose},
      {u"echo `ls ?>`; ?>", u"echo `ls ?>`; ", kClose},
      {u"/* ?> */ f(); ?>", u"/* ?> */ f(); ", kClose},
      {u"/*/ ?> */ ?>", u"/*/ ?> */ ", kClose},
      // A one-line comment ends at the line end, or just before "?>".
      {u"f(); // a ?> b", u"f(); // a ", kClose},
      {u"f(); # a ?> b", u"f(); # a ", kClose},
      {u"// a\n'?>' ?>", u"// a\n'?>' ", kClose},
      {u"# a\r'?>' ?>", u"# a\r'?>' ", kClose},
      // "??" is one token; "?->" is the null-safe operator.
      {u"$a ?\?> 1; ?>", u"$a ?\?> 1; ", kClose},
      {u"$o?->p; ?>", u"$o?->p; ", kClose},
      // What is left open runs to the end of the text.
      {u"echo 'open ?>", u"echo 'open ?>", kEnd},
      {u"echo \"open ?>", u"echo \"open ?>", kEnd},
      {u"/* open ?>", u"/* open ?>", kEnd},
      {u"f();", u"f();", kEnd},
      {u"", u"", kEnd},
  });
}

TEST(PhpCode, InterpolatedCodeHoldsStringsOfItsOwn) {
  ExpectEnds({
      // The quotes inside "{$...}" belong to the code, not to the string around it.
      {u"\"{$a['\"']} ?>\"; ?>", u"\"{$a['\"']} ?>\"; ", kClose},
      {u"\"{$a[\"?>\"]}\"; ?>", u"\"{$a[\"?>\"]}\"; ", kClose},
      {u"\"${a['\"']}\" ?>", u"\"${a['\"']}\" ", kClose},
      {u"`{$a[\"`\"]}` ?>", u"`{$a[\"`\"]}` ", kClose},
      // Braces nest inside the code; the one at its own level goes back to the string.
      {u"\"{$f(function () { return '\"'; })}\" ?>", u"\"{$f(function () { return '\"'; })}\" ",
       kClose},
      // "\{" is no interpolation, and a "$" or "{" alone is text.
      {u"\"\\{$a}'\" ?>", u"\"\\{$a}'\" ", kClose},
      {u"\"{ $ '\" ?>", u"\"{ $ '\" ", kClose},
      // "?>" in interpolated code is code, so it ends the block as PHP ends it.
      {u"\"{$a ?> \" ?>", u"\"{$a ", kClose},
  });
}

TEST(PhpCode, AttributesAreCodeNotComments) {
  ExpectEnds({
      {u"#[Attr('?>')] function q() {} ?>", u"#[Attr('?>')] function q() {} ", kClose},
      {u"#[A, B(\"]?>\")]\nfunction q() {} ?>", u"#[A, B(\"]?>\")]\nfunction q() {} ", kClose},
      {u"#[A] ?> x", u"#[A] ", kClose},
      // "#" and a blank before "[" is a comment.
      {u"# [A('x ?> y')]", u"# [A('x ", kClose},
  });
}

TEST(PhpCode, HeredocAndNowdocBodiesRunToTheirLabel) {
  ExpectEnds({
      {u"$h = <<<EOT\n?>\nEOT;\nfunction p1() {}\n?>", u"$h = <<<EOT\n?>\nEOT;\nfunction p1() {}\n",
       kClose},
      {u"$h = <<<'EOT'\n?>\nEOT;\n?>", u"$h = <<<'EOT'\n?>\nEOT;\n", kClose},
      {u"$h = <<<\"EOT\"\n?>\nEOT;\n?>", u"$h = <<<\"EOT\"\n?>\nEOT;\n", kClose},
      {u"$h = <<< \tEOT\n?>\nEOT;?>", u"$h = <<< \tEOT\n?>\nEOT;", kClose},
      // Indented closing labels, and anything but a name character after the label.
      {u"f(<<<EOT\n  ?>\n  EOT, 1);?>", u"f(<<<EOT\n  ?>\n  EOT, 1);", kClose},
      {u"f(<<<EOT\n\t?>\n\tEOT);?>", u"f(<<<EOT\n\t?>\n\tEOT);", kClose},
      {u"$h = <<<EOT\n// ?>\nEOT;\n?>", u"$h = <<<EOT\n// ?>\nEOT;\n", kClose},
      {u"$h = <<<EOT\nit's\nEOT;\n?>", u"$h = <<<EOT\nit's\nEOT;\n", kClose},
      {u"$h = <<<EOT\r\n?>\r\nEOT;\r\n?>", u"$h = <<<EOT\r\n?>\r\nEOT;\r\n", kClose},
      {u"$h = <<<EOT\r?>\rEOT;?>", u"$h = <<<EOT\r?>\rEOT;", kClose},
      // An empty body: the label on the very next line.
      {u"$h = <<<EOT\nEOT;?>", u"$h = <<<EOT\nEOT;", kClose},
      // The label is case-sensitive, closes only at the start of a line and only when no name
      // character follows it.
      {u"<<<EOT\neot ?>\nx EOT ?>\nEOTX ?>\nEOT_ ?>\nEOT;?>",
       u"<<<EOT\neot ?>\nx EOT ?>\nEOTX ?>\nEOT_ ?>\nEOT;", kClose},
      // A backslash does not hide the line end from the label.
      {u"<<<EOT\nx\\\nEOT;?>", u"<<<EOT\nx\\\nEOT;", kClose},
      // An unclosed body runs to the end of the text.
      {u"$h = <<<EOT\n?>\n", u"$h = <<<EOT\n?>\n", kEnd},
      {u"$h = <<<'EOT'\nEOTX ?>", u"$h = <<<'EOT'\nEOTX ?>", kEnd},
      // Not an opening: no line end after the label, no label, or "<<" and then "<<EOT"
      // (PHP's shifts). A quote without its mate then opens a string.
      {u"$a <<<EOT ?>", u"$a <<<EOT ", kClose},
      {u"$a <<<\"EOT\n?>", u"$a <<<\"EOT\n?>", kEnd},
      {u"$a <<<'EOT\"\n?>", u"$a <<<'EOT\"\n?>", kEnd},
      {u"$a <<<\n?>", u"$a <<<\n", kClose},
      {u"$a <<<<EOT\n?>", u"$a <<<<EOT\n", kClose},
  });
}

TEST(PhpCode, HeredocInterpolationNestsCodeAndHeredocs) {
  ExpectEnds({
      // The line end inside the code of "{$...}" starts no line of the body.
      {u"<<<EOT\n{$a[\"\nEOT\"]}\nEOT;?>", u"<<<EOT\n{$a[\"\nEOT\"]}\nEOT;", kClose},
      // A nowdoc has no interpolation.
      {u"<<<'EOT'\n{$a[\"\nEOT\n?>", u"<<<'EOT'\n{$a[\"\nEOT\n", kClose},
      // A heredoc inside the code of another: its own label closes it.
      {u"<<<A\n{$f(<<<B\nA\nB)}\nA;?>", u"<<<A\n{$f(<<<B\nA\nB)}\nA;", kClose},
      {u"<<<A\n${b}'\nA;?>", u"<<<A\n${b}'\nA;", kClose},
  });
}

TEST(PhpCode, HaltCompilerEndsTheCodeAndThePage) {
  ExpectEnds({
      {u"f(); __halt_compiler(); ?> <?php function g() {}", u"f(); __halt_compiler();", kHalt},
      {u"__HALT_Compiler();data", u"__HALT_Compiler();", kHalt},
      {u"__halt_compiler /* c */ (\n) # x\n ;data", u"__halt_compiler /* c */ (\n) # x\n ;", kHalt},
      // "?>" stands for the ";".
      {u"__halt_compiler() ?> x", u"__halt_compiler() ", kHalt},
      {u"__halt_compiler() // c ?> x", u"__halt_compiler() // c ", kHalt},
      // Cut short or malformed: PHP reads no further either.
      {u"__halt_compiler", u"__halt_compiler", kHalt},
      {u"__halt_compiler x(); ?>", u"__halt_compiler ", kHalt},
      // Not the keyword: a variable, a property or method, a longer name, a qualified name, a
      // string, a comment.
      {u"$__halt_compiler(); ?>", u"$__halt_compiler(); ", kClose},
      {u"$o->__halt_compiler(); ?>", u"$o->__halt_compiler(); ", kClose},
      {u"$o?-> \n__halt_compiler(); ?>", u"$o?-> \n__halt_compiler(); ", kClose},
      {u"$o-> /* c */ __halt_compiler(); ?>", u"$o-> /* c */ __halt_compiler(); ", kClose},
      // After "->" even "#[" is a comment.
      {u"$o->#[\n__halt_compiler(); ?>", u"$o->#[\n__halt_compiler(); ", kClose},
      {u"__halt_compiler\\x(); ?>", u"__halt_compiler\\x(); ", kClose},
      {u"my__halt_compiler(); __halt_compilers(); ?>", u"my__halt_compiler(); __halt_compilers(); ",
       kClose},
      {u"\\__halt_compiler(); ?>", u"\\__halt_compiler(); ", kClose},
      {u"'__halt_compiler();' /* __halt_compiler(); */ ?>",
       u"'__halt_compiler();' /* __halt_compiler(); */ ", kClose},
      {u"\"{$__halt_compiler}\" ?>", u"\"{$__halt_compiler}\" ", kClose},
      {u"\"${__halt_compiler}${__halt_compiler[0]}\" ?>",
       u"\"${__halt_compiler}${__halt_compiler[0]}\" ", kClose},
  });
}

// Random code from the fragments that matter, with the answers of PHP 8.2's own lexer
// (data/php_lexer_cases.php writes them).
TEST(PhpCode, AgreesWithPhpsOwnLexer) {
  struct Recorded {
    std::u16string_view code;
    std::size_t end;
    PhpCodeEnd how;
  };
  static constexpr Recorded kRecorded[] = {
#include "tests/host/data/php_lexer_cases.inc"
  };
  for (const Recorded& c : kRecorded) {
    SCOPED_TRACE(Utf16ToUtf8(c.code));
    EXPECT_EQ(ReadPhpCode(c.code, 0), (PhpCode{c.end, c.how}));
  }
}

TEST(PhpCode, LargePathologicalInputsReadInLinearTime) {
  // Each of these would take hours if some state rescanned what it had read: openers that are
  // no heredoc, labels that almost close, interpolation nested a million deep.
  const std::u16string_view patterns[] = {
      u"<<<", u"<<< \t", u"<<<LABEL ", u"<<<LABEL\nLABE", u"<<<A\n{$<<<A\n", u"\"{$", u"${a", u"->",
      u"#", u"__halt_compiler", u"<<<'A'\n\n  A_",
      // "_" after digits, a "$" or a letter, where the code stride looks back for a name.
      u"1_", u"$1_", u"a1_ "};
  for (const std::u16string_view pattern : patterns) {
    SCOPED_TRACE(Utf16ToUtf8(pattern));
    std::u16string code;
    while (code.size() < (1u << 20)) code += pattern;
    EXPECT_LE(ReadPhpCode(code, 0).end, code.size());
  }
}

TEST(PhpCode, ReadsFromTheGivenPosition) {
  const std::u16string_view page = u"<p>'</p><?php echo 'x'; ?><p>";
  const PhpCode got = ReadPhpCode(page, 14);
  EXPECT_EQ(got, (PhpCode{24, PhpCodeEnd::kCloseTag}));
  EXPECT_EQ(ReadPhpCode(page, page.size()), (PhpCode{page.size(), PhpCodeEnd::kEndOfText}));
}

}  // namespace
}  // namespace kpx::host

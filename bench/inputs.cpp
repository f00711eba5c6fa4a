/*
 * Builds the texts the benchmarks run on: program code, web pages, piece noise, worst cases for
 * scanners, and start tags, DOCTYPEs and field texts. A UTF-16 generator makes its own Builder,
 * appends pieces until the Builder is full and hands the text over with take(), so its result has
 * the requested number of units even if that cuts the last piece. The seeded generators also make
 * a Random from the seed and pass both objects down to the piece writers. What they write depends
 * on the order of draws, so one draw added or removed changes the text that follows it. The narrow
 * texts are plain strings sized in bytes, and some of them treat the size as approximate.
 */
#include "bench/inputs.h"

#include <array>
#include <fstream>
#include <iterator>

namespace kpx::bench {
namespace {

// A text being built up to a size; the last piece is cut at the size.
class Builder {
 public:
  // Reserving the final size up front means that appending never reallocates, since the text never
  // grows beyond chars.
  explicit Builder(std::size_t chars) : chars_(chars) { text_.reserve(chars); }

  bool full() const { return text_.size() >= chars_; }
  // Keeps the text at or below chars_ units. With chars_ 10 and 8 units held, a piece of 5 gives
  // 2; once the text is full, a piece gives nothing. Writers can therefore finish their piece
  // without testing full(). The cut counts UTF-16 units, so it can fall inside a token or a
  // surrogate pair.
  Builder& operator<<(std::u16string_view piece) {
    text_.append(piece.substr(0, chars_ - std::min(chars_, text_.size())));
    return *this;
  }
  // The widened temporary lives until the end of the full expression, by which time append has
  // copied it. Widening goes byte by byte, so non-ASCII text must come in through the UTF-16
  // overload.
  Builder& operator<<(std::string_view ascii) { return *this << std::u16string_view(Widen(ascii)); }
  // Moves the text out, so this is the last call on a builder.
  std::u16string take() { return std::move(text_); }

 private:
  std::size_t chars_;
  std::u16string text_;
};

// Takes one draw and returns a reference into choices, which must outlive its use. N must not be
// 0, because Below divides by it.
template <typename T, std::size_t N>
const T& Pick(Random& random, const std::array<T, N>& choices) {
  return choices[random.Below(N)];
}

// Words start with a lower-case ASCII letter; Identifier relies on that when it capitalises the
// first one.
constexpr std::array<std::string_view, 12> kWords = {"node",    "value",  "index",   "count",
                                                     "options", "target", "handler", "queue",
                                                     "item",    "result", "elem",    "data"};

// Gives names such as "node", "nodevalue", "node42" or "Nodevalue42". A name is never empty and
// starts with a letter, so it fits JavaScript, VBScript and PHP alike. The second word and the
// number are drawn only when their chance comes up, so the number of draws differs from name to
// name.
std::string Identifier(Random& random) {
  std::string name(Pick(random, kWords));
  if (random.Chance(50)) name += std::string(Pick(random, kWords));
  if (random.Chance(30)) name += std::to_string(random.Below(100));
  // Shifts a lower-case letter to upper case: 'n' - 'a' + 'A' is 'N'.
  if (random.Chance(20)) name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::string Newline(Random& random) { return random.Chance(50) ? "\r\n" : "\n"; }

// One statement of a function body, at the given indentation; may nest a function.
void JsStatement(Random& random, Builder& out, int depth) {
  // Two blanks per level. depth must not be negative, since the cast would make it a huge count.
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  // Drawn once per statement, so the line ends inside one statement agree while neighbouring
  // statements may differ.
  const std::string nl = Newline(random);
  switch (random.Below(10)) {
    case 0:
      // Since C++17 the operands of a << chain are evaluated from left to right, so the
      // identifiers are drawn in the order they are written and a seed does not depend on the
      // compiler.
      out << indent << "var " << Identifier(random) << " = \"say \\\"hi\\\" to "
          << Identifier(random) << "\";" << nl;
      break;
    case 1:
      // Two traps for a reader of strings: an escaped quote inside 'it\'s ', and '\\', where the
      // quote after the two backslashes does close the string.
      out << indent << "var s = 'it\\'s ' + " << Identifier(random) << " + '\\\\';" << nl;
      break;
    case 2:
      out << indent << "// " << Identifier(random) << " may be null here; see below" << nl;
      break;
    case 3:
      // The apostrophe of "don't" has no partner, so a reader that looked for strings inside
      // comments would run on past the end of this one.
      out << indent << "/* keep { and } balanced: \"quotes\" don't count */" << nl;
      break;
    case 4:
      out << indent << "if (" << Identifier(random) << ".length > "
          << std::to_string(random.Below(9)) << ") {" << nl << indent << "  return "
          << Identifier(random) << "[0];" << nl << indent << "}" << nl;
      break;
    case 5:
      out << indent << "var o = { " << Identifier(random) << ": '" << Identifier(random)
          << "', size: 3, list: [1, 2, 3], fn: null };" << nl;
      break;
    case 6:
      // Bounds the recursion. Top-level code calls with depth 1, so functions nest at depths 1, 2
      // and 3, and at depth 4 this case writes a plain return instead.
      if (depth < 4) {
        out << indent << "function " << Identifier(random) << "(a, b) {" << nl;
        JsStatement(random, out, depth + 1);
        JsStatement(random, out, depth + 1);
        out << indent << "}" << nl;
      } else {
        out << indent << "return null;" << nl;
      }
      break;
    case 7:
      // An anonymous function passed as an argument: the keyword is followed directly by its
      // parameter list, with no name between.
      out << indent << Identifier(random)
          << ".each(function (i, e) { e.style.display = \"none\"; });" << nl;
      break;
    case 8:
      // The accented letter and the dash are one UTF-16 unit each. As narrow text their encoded
      // bytes would be widened separately into several units.
      out << indent << "msg = \"caf" << std::u16string_view(u"\u00e9 \u2014 ") << Identifier(random)
          << "\";" << nl;
      break;
    default:
      out << indent << "for (var i = 0; i < n; i++) { total += " << Identifier(random) << "(i); }"
          << nl;
      break;
  }
}

}  // namespace

// One step of the SplitMix64 generator: the state advances by a fixed odd constant, and the shifts
// and multiplications mix a copy of it into the result. Unsigned arithmetic wraps, so overflow is
// well defined here.
uint64_t Random::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Gives 0 to bound - 1 by remainder, so the result fits in 32 bits. bound must not be 0.
uint32_t Random::Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }

namespace {

// One top-level piece of a generated library: a function declaration, a function expression,
// an object literal with methods or a comment block.
void JsTopLevel(Random& random, Builder& out) {
  const std::string nl = Newline(random);
  // Three of the six values lead to a function declaration, so about half of the pieces are
  // declarations.
  switch (random.Below(6)) {
    case 0:
    case 1:
    case 2: {  // a function declaration with a body
      out << "function " << Identifier(random) << "(" << Identifier(random) << ", options) {" << nl;
      // Gives 2 to 9 statements. The count is drawn before the loop, so it is one draw and not one
      // per round.
      const uint32_t statements = 2 + random.Below(8);
      for (uint32_t k = 0; k < statements; ++k) JsStatement(random, out, 1);
      out << "}" << nl << nl;
      break;
    }
    case 3:  // a function expression
      out << "var " << Identifier(random) << " = function (x) {" << nl;
      JsStatement(random, out, 1);
      out << "};" << nl;
      break;
    case 4:  // an object literal with methods
      out << Identifier(random) << ".prototype = {" << nl << "  constructor: " << Identifier(random)
          << "," << nl << "  get: function (k) { return this['" << Identifier(random) << "']; },"
          << nl << "  name: \"" << Identifier(random) << "\"" << nl << "};" << nl;
      break;
    default:  // a comment block
      // The word "function" stands inside the comment here, where it declares nothing.
      out << "/**" << nl << " * " << Identifier(random) << ": returns the function of the "
          << Identifier(random) << "." << nl << " */" << nl;
      break;
  }
}

// One Sub or Function with its body and its end, CR LF line ends.
void VbProcedure(Random& random, Builder& out) {
  // VBScript ignores case in keywords, so each spelling is valid. The opening and the end are
  // drawn separately: "sub " may well be closed by "END SUB". The opening words carry their own
  // trailing blank.
  constexpr std::array<std::string_view, 3> kSub = {"Sub ", "sub ", "SUB "};
  constexpr std::array<std::string_view, 3> kEndSub = {"End Sub", "end sub", "END SUB"};
  constexpr std::array<std::string_view, 2> kFunction = {"Function ", "function "};
  constexpr std::array<std::string_view, 2> kEndFunction = {"End Function", "end function"};
  const std::string nl = "\r\n";
  // Fixed once, so that the closing line is of the same kind as the opening one.
  const bool is_sub = random.Chance(50);
  if (random.Chance(30)) out << (random.Chance(50) ? "Private " : "Public ");
  out << (is_sub ? Pick(random, kSub) : Pick(random, kFunction)) << Identifier(random) << "("
      << Identifier(random) << ")" << nl;
  const uint32_t statements = 2 + random.Below(8);
  for (uint32_t k = 0; k < statements; ++k) {
    switch (random.Below(6)) {
      case 0:
        out << "  Dim " << Identifier(random) << nl;
        break;
      case 1:
        // VBScript writes a quote inside a string as two quotes, so this line holds "say ""hi"" to
        // node" and the string ends only at the last quote.
        out << "  " << Identifier(random) << " = \"say \"\"hi\"\" to " << Identifier(random) << "\""
            << nl;
        break;
      case 2:
        // The apostrophe starts a VBScript comment that runs to the end of the line.
        out << "  ' " << Identifier(random) << " holds the count" << nl;
        break;
      case 3:
        out << "  Call " << Identifier(random) << "(" << Identifier(random) << ", 3)" << nl;
        break;
      case 4:
        // A one-line If, which needs no End If; the procedure's own closing line therefore stays
        // the only line that starts with End.
        out << "  If " << Identifier(random) << " > 0 Then " << Identifier(random) << " = "
            << Identifier(random) << " & \"caf" << std::u16string_view(u"\u00e9") << "\"" << nl;
        break;
      default:
        out << "  MsgBox \"Done: \" & " << Identifier(random) << nl;
        break;
    }
  }
  out << (is_sub ? Pick(random, kEndSub) : Pick(random, kEndFunction)) << nl << nl;
}

}  // namespace

// The opening comment counts towards the size, so a very small chars cuts it short and 0 gives an
// empty text. The end of the text can lie inside a string, a comment or an open function.
std::u16string GenerateJavaScript(std::size_t chars, uint64_t seed) {
  Random random(seed);
  Builder out(chars);
  out << "/*! generated library, for measuring only */\n";
  while (!out.full()) JsTopLevel(random, out);
  return out.take();
}

// Procedures follow each other with one empty line between them, and the line ends are CR LF
// throughout.
std::u16string GenerateVbScript(std::size_t chars, uint64_t seed) {
  Random random(seed);
  Builder out(chars);
  while (!out.full()) VbProcedure(random, out);
  return out.take();
}

namespace {

// Markup between the scripts of a page: paragraphs, links with event handlers, tables, a
// comment now and then.
void Markup(Random& random, Builder& out) {
  switch (random.Below(5)) {
    case 0:
      out << "<p class=\"note\">The " << Identifier(random) << " of the " << Identifier(random)
          << " &amp; its " << Identifier(random) << " are shown below.</p>\n";
      break;
    case 1:
      // The event handler has single quotes inside a double-quoted attribute, and the link address
      // holds an escaped ampersand.
      out << "<a href=\"/shop/item?id=" << std::to_string(random.Below(1000))
          << "&amp;ref=" << Identifier(random) << "\" onclick=\"return show('" << Identifier(random)
          << "', this)\" title=\"Open\">Open " << Identifier(random) << "</a>\n";
      break;
    case 2:
      out << "<table border=\"0\" cellpadding=\"2\"><tr><td align='left'>" << Identifier(random)
          << "</td><td>" << std::to_string(random.Below(100)) << "</td></tr></table>\n";
      break;
    case 3:
      out << "<!-- " << Identifier(random) << ": kept for the old layout -->\n";
      break;
    default:
      // Mixes quoted, unquoted and empty attribute values in one tag.
      out << "<div id=\"" << Identifier(random) << "\"><img src=\"img/" << Identifier(random)
          << ".gif\" width=16 height=16 alt=\"\"> " << Identifier(random) << "</div>\n";
      break;
  }
}

// One PHP statement of a function body.
void PhpStatement(Random& random, Builder& out) {
  switch (random.Below(6)) {
    case 0:
      // In a double-quoted PHP string {$name} is replaced by the variable's value, so these braces
      // belong to the string and not to a block.
      out << "    $" << Identifier(random) << " = \"say \\\"hi\\\" to {$" << Identifier(random)
          << "}\";\n";
      break;
    case 1:
      out << "    // " << Identifier(random) << " may be null here\n";
      break;
    case 2:
      out << "    if (count($" << Identifier(random) << ") > 0) {\n      return $"
          << Identifier(random) << "[0];\n    }\n";
      break;
    case 3:
      // Holds three apostrophes, an odd number, beside a balanced pair of braces.
      out << "    /* keep { and } balanced: 'quotes' don't count */\n";
      break;
    case 4:
      out << "    $list = array('" << Identifier(random) << "' => 1, 'size' => 3);\n";
      break;
    default:
      out << "    foreach ($" << Identifier(random) << " as $k => $v) { $total += $v; }\n";
      break;
  }
}

}  // namespace

std::u16string GenerateAspPage(std::size_t chars, uint64_t seed) {
  Random random(seed);
  Builder out(chars);
  out << "<%@ Language=VBScript %>\n<html>\n<head><title>Orders</title></head>\n<body>\n";
  while (!out.full()) {
    // Values 2 and 3 both reach the default, so about half of the rounds write markup with a short
    // output block; the other two kinds hold whole procedures.
    switch (random.Below(4)) {
      case 0:
        out << "<%\n";
        // The start value is drawn once and counted down, giving 1 to 3 procedures in one block.
        // They bring CR LF line ends while the page around them uses LF, so the page has both.
        for (uint32_t k = 1 + random.Below(3); k > 0; --k) VbProcedure(random, out);
        out << "%>\n";
        break;
      case 1:
        out << "<script language=\"VBScript\" runat=\"server\">\n";
        VbProcedure(random, out);
        out << "</script>\n";
        break;
      default:
        Markup(random, out);
        out << "<p>" << Identifier(random) << ": <%= " << Identifier(random) << " %></p>\n";
        break;
    }
  }
  return out.take();
}

std::u16string GenerateHtmlPage(std::size_t chars, uint64_t seed) {
  Random random(seed);
  Builder out(chars);
  out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Shop</title>\n"
      << "<style>\n  body { margin: 0 } .note > p { color: #333 }\n</style>\n</head>\n<body>\n";
  while (!out.full()) {
    if (random.Chance(40)) {
      out << "<script type=\"text/javascript\">\n";
      // Writes 1 to 3 library pieces. None of their texts contains a closing script tag, so the
      // element ends at the tag written after the loop.
      for (uint32_t k = 1 + random.Below(3); k > 0; --k) JsTopLevel(random, out);
      out << "</script>\n";
    } else {
      Markup(random, out);
    }
  }
  return out.take();
}

std::u16string GeneratePhpScript(std::size_t chars, uint64_t seed) {
  Random random(seed);
  Builder out(chars);
  out << "<?php\n/* generated library, for measuring only */\n";
  // No closing tag is written at the end: PHP accepts a file that ends while still in code, and
  // the text may be cut anywhere in any case.
  while (!out.full()) {
    if (random.Chance(30)) {
      out << "class " << Identifier(random) << " {\n  private $" << Identifier(random)
          << ";\n  public function " << Identifier(random) << "($x) {\n";
      PhpStatement(random, out);
      out << "  }\n}\n\n";
      // Goes back to the size test, so a round writes either a class with a one-statement method
      // or a function.
      continue;
    }
    out << "function " << Identifier(random) << "($" << Identifier(random) << ", $options) {\n";
    // Gives 2 to 7 statements.
    for (uint32_t k = 2 + random.Below(6); k > 0; --k) PhpStatement(random, out);
    out << "}\n\n";
  }
  return out.take();
}

// Replaces CR LF, a lone CR and a lone LF by line_end, and copies the rest unchanged. The result
// can be longer or shorter than the input, so a caller that needs an exact size has to cut it
// again.
std::u16string WithLineEnds(std::u16string_view text, std::u16string_view line_end) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      // Steps over the LF of a pair so that it counts as one line end: "a\r\n\nb" with "\n" gives
      // "a\n\nb", and the empty line survives.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out.append(line_end);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Joins fragments at random, without regard to syntax. Neighbours can merge into new tokens: "x"
// before "function " reads as "xfunction ", and "/" before "*" opens a comment.
std::u16string GenerateBraceNoise(std::size_t chars, uint64_t seed) {
  Random random(seed);
  Builder out(chars);
  // The size in the type must match the list, because missing entries would become empty views.
  // Adding an entry changes the bound of each draw, and with it the text of a given seed.
  static constexpr std::array<std::u16string_view, 32> kPieces = {u"function ",
                                                                  u"function a(",
                                                                  u"function  b1_ (x)",
                                                                  u"function\t",
                                                                  u"Function c() {}",
                                                                  u"f",
                                                                  u"fun",
                                                                  u"{",
                                                                  u"}",
                                                                  u"(",
                                                                  u")",
                                                                  u"\"",
                                                                  u"'",
                                                                  u"\\",
                                                                  u"\\\"",
                                                                  u"\\'",
                                                                  u"/",
                                                                  u"*",
                                                                  u"/*",
                                                                  u"*/",
                                                                  u"//",
                                                                  u"\r",
                                                                  u"\n",
                                                                  u"\r\n",
                                                                  u" ",
                                                                  u"\t",
                                                                  u"x",
                                                                  u"$q",
                                                                  u"_z",
                                                                  u"\u00e9",
                                                                  u"\U0001F600",
                                                                  u"\x01"};
  while (!out.full()) out << kPieces[random.Below(kPieces.size())];
  return out.take();
}

std::u16string GenerateVbNoise(std::size_t chars, uint64_t seed) {
  Random random(seed);
  Builder out(chars);
  // Has near misses among the real keywords: "End  Sub" with two blanks, a word that starts with
  // U+0160 where Sub has its S, and single letters that can join into a keyword or spoil one.
  static constexpr std::array<std::u16string_view, 30> kPieces = {u"sub ",
                                                                  u"Sub a",
                                                                  u"SUB\t",
                                                                  u"end sub",
                                                                  u"End  Sub",
                                                                  u"END SUB",
                                                                  u"function ",
                                                                  u"Function b_1(",
                                                                  u"end function",
                                                                  u"End Function",
                                                                  u"e",
                                                                  u"s",
                                                                  u"f",
                                                                  u"en",
                                                                  u"\"",
                                                                  u"\"\"",
                                                                  u"'",
                                                                  u"\r",
                                                                  u"\n",
                                                                  u" ",
                                                                  u"\t",
                                                                  u"x",
                                                                  u"9",
                                                                  u"_",
                                                                  u"(",
                                                                  u"\u00e9",
                                                                  u"\u0160ub ",
                                                                  u"\u4e2d",
                                                                  u"\U0001F600",
                                                                  u"\x01"};
  while (!out.full()) out << kPieces[random.Below(kPieces.size())];
  return out.take();
}

// 11 units per opener, so 1100 characters hold 100 of them, and no brace ever follows. A scanner
// that searched from each opener to the end of the text would take quadratic time.
std::u16string KeywordOpenersWithoutBraces(std::size_t chars) {
  Builder out(chars);
  while (!out.full()) out << u"function a(";
  return out.take();
}

// Each line has the keyword four times without a proper named declaration: no name, a name that
// starts with a digit, and twice a name without a parameter list.
std::u16string KeywordNearMisses(std::size_t chars) {
  Builder out(chars);
  while (!out.full()) out << u"function (x) function 1a() function b = function c;\n";
  return out.take();
}

// The string opened in the first piece is never closed: the quotes that follow are escaped, and
// the braces and single quotes are its content.
std::u16string OneLongString(std::size_t chars) {
  Builder out(chars);
  out << u"function a() { var s = \"";
  while (!out.full()) out << u"text \\\" with { braces } and 'quotes' ";
  return out.take();
}

// The opening text takes 13 units and the opening braces half of chars; closing braces fill the
// rest. With 1000 characters that makes 500 opening braces and 487 closing ones.
std::u16string DeepNesting(std::size_t chars) {
  Builder out(chars);
  const std::size_t depth = chars / 2;
  out << u"function a() ";
  for (std::size_t k = 0; k < depth && !out.full(); ++k) out << u"{";
  while (!out.full()) out << u"}";
  return out.take();
}

// Each line opens a procedure and none ends one, so a search for an end runs through the whole
// remaining text.
std::u16string VbOpenersWithoutEnd(std::size_t chars) {
  Builder out(chars);
  while (!out.full()) out << u"Sub a\r\n";
  return out.take();
}

// The opposite case: two complete, empty procedures in each 45 units, so nearly the whole text is
// procedure lines.
std::u16string VbManyProcedures(std::size_t chars) {
  Builder out(chars);
  while (!out.full()) out << u"Sub a\r\nEnd Sub\r\nFunction b(x)\r\nEnd Function\r\n";
  return out.take();
}

std::u16string TitleText(std::size_t chars) {
  Builder out(chars);
  while (!out.full()) out << u"Annual report 2026 - figures <draft> and notes for the board; ";
  return out.take();
}

// Bracket pairs with nothing between them; an odd size ends with a lone "<".
std::u16string TitleAllBrackets(std::size_t chars) {
  Builder out(chars);
  while (!out.full()) out << u"<>";
  return out.take();
}

// The tag text comes without its angle brackets, and the address is an attribute of its own, which
// the META hook benchmark edits.
std::string MetaRefreshTag() {
  return "META http-equiv=\"refresh\" content=\"5\" url=\"next.html\"";
}

// Four attributes, the last of which has no value.
std::string ScriptStartTag() {
  return "SCRIPT language=\"JavaScript\" type=\"text/javascript\" src=\"lib/app.js\" defer";
}

namespace {

// Appends piece(0), piece(1) and so on until the size is reached, then cuts to exactly bytes,
// which may fall inside a value or, for a tiny size, inside the name. piece is a plain function
// pointer, so the lambdas passed here cannot capture anything.
std::string TagOfPieces(std::size_t bytes, std::string_view name,
                        std::string (*piece)(std::size_t k)) {
  std::string text(name);
  for (std::size_t k = 0; text.size() < bytes; ++k) text += piece(k);
  text.resize(bytes);
  return text;
}

}  // namespace

// No name repeats: data-0="value 0", data-1="value 1" and so on, so the set of names grows with
// the text.
std::string TagDistinctAttributes(std::size_t bytes) {
  return TagOfPieces(bytes, "DIV", [](std::size_t k) {
    return " data-" + std::to_string(k) + "=\"value " + std::to_string(k) + "\"";
  });
}

// Cycles through four names, two of which differ only in case. The value is the running number, so
// it shows which occurrence it came from: piece 5 is CONTENT="5".
std::string TagRepeatedNames(std::size_t bytes) {
  return TagOfPieces(bytes, "META", [](std::size_t k) {
    static constexpr std::array<std::string_view, 4> kNames = {"content", "CONTENT", "Name", "url"};
    std::string piece(" ");
    piece.append(kNames[k % 4]).append("=\"").append(std::to_string(k)).append("\"");
    return piece;
  });
}

// Each piece gives a fresh name a value and then names it again with an empty one. Piece 0 is a0=1
// x a0="" x x=  '  ', with bare names and a blank-only value in between.
std::string TagRemovedByEmptyValues(std::size_t bytes) {
  return TagOfPieces(bytes, "META", [](std::size_t k) {
    std::string name = std::to_string(k);
    name.insert(name.begin(), 'a');
    std::string piece(" ");
    piece.append(name).append("=1 x ").append(name).append("=\"\" x x=  '  ' ");
    return piece;
  });
}

std::string TagControlByteNames(std::size_t bytes) {
  return TagOfPieces(bytes, "META", [](std::size_t k) {
    // A hex escape takes in as many hex digits as follow it; "n" is not one, so the escape ends
    // after 01. A name starting with a to f would become part of the escape.
    std::string name("\x01n");
    name.append(std::to_string(k)).append("\x02");
    std::string piece(" ");
    piece.append(name).append("=v ").append(name).append(" ").append(name).append("=\"\"");
    return piece;
  });
}

// Splits the size between the two quoted literals, with the first growing to about half of bytes.
// bytes must be at least 1, since bytes - 1 is unsigned.
std::string DoctypeLongLiterals(std::size_t bytes) {
  std::string text = "!DOCTYPE html PUBLIC \"";
  const std::size_t half = bytes / 2;
  while (text.size() < half) text += "-//Sample//DTD Sample 1.0//EN ";
  text += "\" \"";
  while (text.size() + 1 < bytes) text += "sample/dtd/";
  // Leaves room for exactly one more byte, so the closing quote survives the cut.
  text.resize(bytes - 1);
  text += "\"";
  return text;
}

// Puts a quarter of bytes each of blanks, line feeds and tabs between the parts, and fills up with
// blanks at the end. The parts take 62 bytes and are never cut, so a small size is exceeded: 100
// gives 3 * 25 + 62 = 137.
std::string DoctypeManyBlanks(std::size_t bytes) {
  const std::size_t run = bytes / 4;
  std::string text = "!DOCTYPE html";
  text.append(run, ' ');
  text += "PUBLIC";
  text.append(run, '\n');
  text += "\"-//Sample//DTD Sample 1.0//EN\"";
  text.append(run, '\t');
  text += "\"sample.dtd\"";
  if (text.size() < bytes) text.append(bytes - text.size(), ' ');
  return text;
}

std::string FieldTextManyLines(std::size_t bytes) {
  std::string text;
  // Leaves 100 bytes for the closing lines, which take 76, so the result comes close to bytes
  // without matching it exactly. Adding on the left keeps a size below 100 from wrapping; the loop
  // is then skipped.
  for (std::size_t k = 0; text.size() + 100 < bytes; ++k) {
    text += "other" + std::to_string(k) + "=x\r\n";
    if (k % 7 == 0) text += "no equals sign here\r\n";
  }
  // The four known fields come last, so a reader has to pass all the other lines before it finds
  // them.
  text += "type=html\r\nscope=PUBLIC\r\ndtd=-//Sample//DTD Sample 1.0//EN\r\nuri=sample.dtd\r\n";
  return text;
}

// Gives no value when the file cannot be opened, while an empty file gives an empty text. Binary
// mode keeps the line ends as they are stored.
std::optional<std::u16string> LibraryScript() {
  std::ifstream in(kLibraryScriptPath, std::ios::binary);
  if (!in) return std::nullopt;
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text = Widen(bytes);
  // The content of a script element ends at its first NUL, as the host passes it.
  text = text.substr(0, text.find(u'\0'));
  return text;
}

// Maps each byte to the unit of the same value, as Latin-1 does; UTF-8 is not decoded, so a
// two-byte character becomes two units.
std::u16string Widen(std::string_view text) {
  std::u16string wide(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The step through unsigned char matters where char is signed: byte 0xE9 would otherwise be
    // sign-extended to 0xFFE9.
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  }
  return wide;
}

// Keeps the low byte of each unit, so it undoes Widen exactly. Units above 0xFF lose their high
// byte: U+4E2D becomes 0x2D.
std::string Narrow(std::u16string_view text) {
  std::string narrow(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) narrow[i] = static_cast<char>(text[i]);
  return narrow;
}

}  // namespace kpx::bench

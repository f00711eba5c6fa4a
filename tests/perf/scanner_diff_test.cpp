// Differential tests of the script scanners: on generated realistic text, on texts dense in the
// characters the scanners react to, and on the adversarial shapes of the benchmarks, the
// scanners report exactly what their plain reference forms report.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/inputs.h"
#include "common/platform.h"
#include "markwell/title_plugin.h"
#include "tests/perf/reference_scanners.h"
#include "treeline/brace_scanner.h"
#include "treeline/vb_scanner.h"

namespace kpx {
namespace {

// The brace scan as the hook calls it, and each of its forms (the one that the hook takes and the
// others, which the processor may also run).
struct BraceForm {
  const char* name;
  bool runs;
  void (*scan)(const char16_t* content, reference::Report* report);
};
template <BraceScanForm form>
void ScanAs(const char16_t* content, reference::Report* report) {
  ScanBraceFunctionsAs(form, "js", content, &reference::Collect, report);
}
const BraceForm kBraceForms[] = {
    {"ScanBraceFunctions", true,
     [](const char16_t* content, reference::Report* report) {
       ScanBraceFunctions("js", content, &reference::Collect, report);
     }},
    {"stepping", BraceScanFormRuns(BraceScanForm::kStepping), &ScanAs<BraceScanForm::kStepping>},
    {"wide stepping", BraceScanFormRuns(BraceScanForm::kWideStepping),
     &ScanAs<BraceScanForm::kWideStepping>},
    {"wide table", BraceScanFormRuns(BraceScanForm::kWideTable),
     &ScanAs<BraceScanForm::kWideTable>},
    {"wide mixed", BraceScanFormRuns(BraceScanForm::kWideMixed),
     &ScanAs<BraceScanForm::kWideMixed>},
};

// Every form of the brace scan that the processor runs reports `expected` on `content` (up to
// its NUL), stopped after `stop_after` items when that is not negative.
void ExpectEveryBraceForm(const char16_t* content, const std::vector<reference::Item>& expected,
                          int stop_after = -1) {
  for (const BraceForm& form : kBraceForms) {
    if (!form.runs) continue;
    SCOPED_TRACE(form.name);
    reference::Report report;
    report.stop_after = stop_after;
    form.scan(content, &report);
    EXPECT_EQ(report.items, expected);
  }
}

// The VBScript scan as the hook calls it, and each of its forms.
struct VbForm {
  const char* name;
  bool runs;
  VbScanForm form;  // also for the hook, whose form is the fastest that runs
  void (*scan)(VbScanForm form, const char16_t* content, reference::Report* report);
};
void ScanVbAs(VbScanForm form, const char16_t* content, reference::Report* report) {
  ScanVbProceduresAs(form, "vbs", content, &reference::Collect, report);
}
const VbForm kVbForms[] = {
    {"ScanVbProcedures", true, VbScanForm::kStepping,
     [](VbScanForm, const char16_t* content, reference::Report* report) {
       ScanVbProcedures("vbs", content, &reference::Collect, report);
     }},
    {"stepping", VbScanFormRuns(VbScanForm::kStepping), VbScanForm::kStepping, &ScanVbAs},
    {"wide stepping", VbScanFormRuns(VbScanForm::kWideStepping), VbScanForm::kWideStepping,
     &ScanVbAs},
};

std::string PlatformAnsi(std::u16string_view text) { return platform::UnicodeToAnsi(text); }

// Every form of the VBScript scan that the processor runs reports `expected` on `content` (up to
// its NUL), stopped after `stop_after` items when that is not negative.
void ExpectEveryVbForm(const char16_t* content, const std::vector<reference::Item>& expected,
                       int stop_after = -1) {
  for (const VbForm& form : kVbForms) {
    if (!form.runs) continue;
    SCOPED_TRACE(form.name);
    reference::Report report;
    report.stop_after = stop_after;
    form.scan(form.form, content, &report);
    EXPECT_EQ(report.items, expected);
  }
}

// Every form of the VBScript scan that the processor runs reports on `content` (all of its
// units) in the code page of `to_ansi` what the reference reports.
void ExpectEveryConvertedVbForm(std::u16string_view content, AnsiConversion to_ansi) {
  const std::vector<reference::Item> expected =
      reference::ScanVbProcedures("vbs", content, to_ansi).items;
  for (const VbScanForm form : {VbScanForm::kStepping, VbScanForm::kWideStepping}) {
    if (!VbScanFormRuns(form)) continue;
    SCOPED_TRACE(form == VbScanForm::kStepping ? "stepping" : "wide stepping");
    reference::Report report;
    ScanVbProceduresConverted(form, "vbs", content, to_ansi, &reference::Collect, &report);
    EXPECT_EQ(report.items, expected);
  }
}

// A double-byte code page in miniature: every character above U+00FF becomes two bytes, the
// rest one byte. As in the system's conversion, no unit becomes less than one byte (a surrogate
// pair, like any other character without a byte, becomes one "?" per unit).
std::string TwoByteAnsi(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      out += '?';
    } else if (c > 0xFF) {
      out += static_cast<char>(0x80 | (c >> 8 & 0x7F));
      out += static_cast<char>(c & 0xFF);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A code page with a best fit, as the system's conversion has for some characters without a
// byte of their own: the fullwidth forms of ASCII become ASCII (U+FF53 gives "s"), so that a
// keyword can be spelt with characters beyond ASCII. A surrogate pair becomes one "s", so that a
// pair converted in two halves ("??") shows. Other characters as in TwoByteAnsi.
std::string BestFitAnsi(std::u16string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char16_t c = text[k];
    if (c >= 0xFF01 && c <= 0xFF5E) {
      out += static_cast<char>(c - 0xFEE0);
    } else if (c >= 0xD800 && c <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
               text[k + 1] <= 0xDFFF) {
      out += 's';
      ++k;
    } else {
      out += TwoByteAnsi(text.substr(k, 1));
    }
  }
  return out;
}

void ExpectSameBrace(const std::u16string& content) {
  ExpectEveryBraceForm(content.c_str(), reference::ScanBraceFunctions("js", content).items);
  // Stopping after the first and after the second item.
  for (const int stop : {1, 2}) {
    ExpectEveryBraceForm(content.c_str(), reference::ScanBraceFunctions("js", content, stop).items,
                         stop);
  }
}

void ExpectSameVb(const std::u16string& content) {
  ExpectEveryVbForm(content.c_str(),
                    reference::ScanVbProcedures("vbs", content, &PlatformAnsi).items);
  ExpectEveryVbForm(content.c_str(),
                    reference::ScanVbProcedures("vbs", content, &PlatformAnsi, 1).items, 1);
}

TEST(ScannerDifferential, BraceScannerOnNoise) {
  for (uint64_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    ExpectSameBrace(bench::GenerateBraceNoise(40 + seed % 300, seed));
  }
}

TEST(ScannerDifferential, BraceScannerOnGeneratedJavaScript) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    const std::u16string text = bench::GenerateJavaScript(200000, seed);
    const reference::Report expected = reference::ScanBraceFunctions("js", text);
    EXPECT_GT(expected.items.size(), 100u);  // the generator writes functions
    ExpectEveryBraceForm(text.c_str(), expected.items);
  }
}

TEST(ScannerDifferential, BraceScannerOnLibraryScript) {
  const auto library = bench::LibraryScript();
  if (!library) GTEST_SKIP() << bench::kLibraryScriptPath << " is not installed";
  ExpectSameBrace(*library);
}

TEST(ScannerDifferential, BraceScannerOnAdversarialShapes) {
  for (const auto shape : {&bench::KeywordOpenersWithoutBraces, &bench::KeywordNearMisses,
                           &bench::OneLongString, &bench::DeepNesting}) {
    for (const std::size_t size : {1u, 9u, 10u, 11u, 12u, 50u, 4099u}) {
      SCOPED_TRACE(size);
      ExpectSameBrace(shape(size));
    }
  }
}

// Every cut of a text dense in definitions: a text may end anywhere inside a construct.
TEST(ScannerDifferential, BraceScannerOnEveryPrefix) {
  const std::u16string text =
      u"x'\\'' \"a\\\\\" /* function a() {} */ // f\r\nfunction  b_1\t (c) { function d() {} "
      u"'}' } function $e(){ } function f\n() {";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    SCOPED_TRACE(n);
    ExpectSameBrace(text.substr(0, n));
  }
}

// The brace scan reads its text in blocks of 64 units and takes each state's stops from one
// mask of the block. Constructs whose two characters straddle two blocks ("/*", "*/", "//", a
// backslash and what it escapes, CR LF), strings and comments longer than a block, runs of
// backslashes and deep nesting, each after 0 to 129 filler characters, so that every one stands
// at every place of a block and across the boundary between two.
TEST(ScannerDifferential, BraceScannerAtEveryBlockOffset) {
  const std::u16string parts =
      u"function a(x) { s = \"" + std::u16string(70, u'f') + u"\\\\\\\"}\\\"\" /*" +
      std::u16string(66, u'*') + u"*/ '" + std::u16string(67, u'\\') + u"'' }\r\n" +
      u"function b() {" + std::u16string(80, u'{') + u"// }}}\r\n" + std::u16string(80, u'}') +
      u"}function c(){/*/ } */}//" + std::u16string(64, u'/') + u"\r\nfunction d() {}";
  for (std::size_t shift = 0; shift < 130; ++shift) {
    SCOPED_TRACE(shift);
    ExpectSameBrace(std::u16string(shift, u'x') + parts + std::u16string(shift % 7, u' ') + parts);
  }
}

// The wide scan goes over to its table form where text is dense and hands a stretch of few
// events back to the stepping, in whatever state the stretch ends: here inside a string whose
// backslash, in the stretch's last unit, escapes the next stretch's first. Dense strings first,
// then a string of 200 to 600 units, so that its backslash stands at every place of a stretch.
TEST(ScannerDifferential, BraceScannerHandsBackInsideStrings) {
  std::u16string dense = u"function a() {";
  for (int k = 0; k < 200; ++k) dense += u"'a' ";
  for (std::size_t length = 200; length <= 600; ++length) {
    SCOPED_TRACE(length);
    ExpectSameBrace(dense + u"\"" + std::u16string(length, u'x') +
                    u"\\\"}\" } function b() {} /* x */ function c() {}");
  }
}

// A unit from U+0080 to U+00FF whose low seven bits are a character that the scan reacts to
// ("{" and U+00FB, "/" and U+00AF, a NUL and U+0080, ...) is no such character, in every form and
// every state: texts of the scan's pieces with each of those units among them.
TEST(ScannerDifferential, BraceScannerTakesNoLatin1UnitForItsAsciiTwin) {
  const std::u16string_view pieces[] = {
      u"function a() {", u"}", u"{", u"\"", u"'", u"/", u"*", u"\\", u"\n", u"\r", u"f", u"u",
      u"nction ",        u"x"};
  std::mt19937 random(5);
  for (const char ascii :
       {'{', '}', '"', '\'', '/', '*', '\\', '\n', '\r', 'f', 'u', 'n', 'c', '(', '\0'}) {
    const auto twin = static_cast<char16_t>(static_cast<unsigned char>(ascii) | 0x80);
    SCOPED_TRACE(static_cast<int>(twin));
    for (int round = 0; round < 40; ++round) {
      std::u16string text;
      while (text.size() < 600) {
        if (random() % 3 == 0) {
          text += twin;
        } else {
          text += pieces[random() % std::size(pieces)];
        }
      }
      ExpectSameBrace(text);
    }
  }
}

// Long texts of the noise pieces: many blocks, with every construct at every place in them.
TEST(ScannerDifferential, BraceScannerOnLongNoise) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    ExpectSameBrace(bench::GenerateBraceNoise(2000 + 97 * seed, seed));
  }
}

TEST(ScannerDifferential, VbScannerOnNoise) {
  for (uint64_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    ExpectSameVb(bench::GenerateVbNoise(40 + seed % 300, seed));
  }
}

TEST(ScannerDifferential, VbScannerOnGeneratedVbScript) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    const std::u16string text = bench::GenerateVbScript(100000, seed);
    const reference::Report expected = reference::ScanVbProcedures("vbs", text, &PlatformAnsi);
    EXPECT_GT(expected.items.size(), 100u);
    ExpectEveryVbForm(text.c_str(), expected.items);
  }
}

TEST(ScannerDifferential, VbScannerOnAdversarialShapes) {
  for (const auto shape : {&bench::VbOpenersWithoutEnd, &bench::VbManyProcedures}) {
    for (const std::size_t size : {1u, 4u, 5u, 7u, 40u, 4099u}) {
      SCOPED_TRACE(size);
      ExpectSameVb(shape(size));
    }
  }
}

// Noise pieces apart from one another by runs of bytes that mean nothing to the scan (among
// them the keywords' second letters and other letters), so that every piece stands at many
// places in a block of the scan and near the end of the text.
std::u16string SparseVbNoise(std::size_t pieces, uint64_t seed) {
  static constexpr std::u16string_view kFiller = u"xunNU b0_(.=\t";
  bench::Random random(seed);
  std::u16string text;
  for (std::size_t k = 0; k < pieces; ++k) {
    const std::size_t run = random.Below(24);
    for (std::size_t r = 0; r < run; ++r) text += kFiller[random.Below(kFiller.size())];
    text += bench::GenerateVbNoise(1 + random.Below(12), seed * 1000 + k);
  }
  return text;
}

TEST(ScannerDifferential, VbScannerOnSparseNoise) {
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    ExpectSameVb(SparseVbNoise(1 + seed % 60, seed));
  }
}

TEST(ScannerDifferential, VbScannerOnLibraryScript) {
  const auto library = bench::LibraryScript();
  if (!library) GTEST_SKIP() << bench::kLibraryScriptPath << " is not installed";
  ExpectSameVb(*library);
}

// A text with each construct of the VBScript scan.
constexpr std::u16string_view kVbConstructs =
    u"x = \"a \"\"sub b\"\"\" ' function c()\r\nPrivate Sub  d_1 (e)\r\n  s = \"caf\u00e9\"\n"
    u"  ' end sub\r  fun = 1 : en = 2\r\nEnd  Sub\r\nend sub\nFUNCTION\tf9\r\nEND FUNCTION";

// Every cut of that text: a text may end anywhere, also inside the last word.
TEST(ScannerDifferential, VbScannerOnEveryPrefix) {
  const std::u16string text(kVbConstructs);
  for (std::size_t n = 0; n <= text.size(); ++n) {
    SCOPED_TRACE(n);
    ExpectSameVb(text.substr(0, n));
  }
}

// The constructs, and a string and a comment longer than the scan's 64-byte blocks, after 0 to
// 129 filler characters: each of them stands at every place of a block and across the boundary
// between two.
TEST(ScannerDifferential, VbScannerAtEveryBlockOffset) {
  const std::u16string long_parts = u"\r\nSub g\r\n v = \"" + std::u16string(70, u'n') +
                                    u"\"\" end sub \"\r\n ' " + std::u16string(70, u'e') +
                                    u"n\r\nEnd Sub\r\n";
  for (std::size_t shift = 0; shift < 130; ++shift) {
    SCOPED_TRACE(shift);
    ExpectSameVb(std::u16string(shift, u'x') + std::u16string(kVbConstructs) + long_parts +
                 std::u16string(kVbConstructs));
  }
}

// Positions after characters that became two bytes.
TEST(ScannerDifferential, VbScannerInATwoByteCodePage) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    const std::u16string text = bench::GenerateVbNoise(40 + seed % 200, seed);
    ExpectEveryConvertedVbForm(text.substr(0, text.find(u'\0')), &TwoByteAnsi);
  }
}

// The VBScript scan narrows runs of ASCII and converts only the stretches around other
// characters: characters beyond ASCII (one byte, two bytes, pairs) 0 to 12 ASCII units apart,
// so that stretches merge, split and end right before a keyword, in both code pages.
TEST(ScannerDifferential, VbScannerBesideScatteredCharacters) {
  static constexpr std::u16string_view kOthers[] = {u"\u00e9", u"\u4e73", u"\U0001F600", u"\u4e65",
                                                    u"\u00c9"};
  static constexpr std::u16string_view kAscii[] = {u"sub x\r\n",      u"end sub\r\n", u"nu",
                                                   u"function y\r\n", u"' c\r\n",     u"\"s\""};
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    bench::Random random(seed);
    std::u16string text;
    while (text.size() < 3000 + 500 * seed) {
      text += kOthers[random.Below(std::size(kOthers))];
      const std::size_t gap = random.Below(13);
      for (std::size_t k = 0; k < gap; ++k) text += u"xn_ ."[random.Below(5)];
      if (random.Chance(30)) text += kAscii[random.Below(std::size(kAscii))];
    }
    ExpectSameVb(text);
    ExpectEveryConvertedVbForm(text, &TwoByteAnsi);
  }
}

// The keywords are compared sixteen bytes at once where sixteen are there, and byte by byte
// near the end. Each keyword, spelt as it is and with one position changed (the other case, the
// next letter, a character beyond ASCII, a tab for a space, the text's end), at every distance
// from the end up to past sixteen bytes.
TEST(ScannerDifferential, VbScannerKeywordAtComparesSixteenBytesAtOnce) {
  struct Case {
    std::u16string_view before;   // opens the procedure whose end is the keyword, if any
    std::u16string_view keyword;  // the keyword and its name, if any
    std::size_t size;             // the keyword's own length, space included
  };
  static constexpr Case kCases[] = {{u"", u"sub n", 4},
                                    {u"", u"function n", 9},
                                    {u"sub a\r\n", u"end sub", 7},
                                    {u"function a\r\n", u"end function", 12}};
  const std::u16string after = u"\r\nsub z\r\nend sub\r\n";
  for (const Case& c : kCases) {
    std::vector<std::u16string> spellings = {std::u16string(c.keyword)};
    for (std::size_t k = 0; k < c.size; ++k) {
      const char16_t unit = c.keyword[k];
      const bool space = unit == u' ';
      const char16_t others[] = {space ? u'\t' : static_cast<char16_t>(unit - 32),
                                 space ? u' ' : static_cast<char16_t>(unit + 1), char16_t{0xE9},
                                 char16_t{0}};
      for (const char16_t other : others) {
        std::u16string spelling(c.keyword);
        spelling[k] = other;
        spellings.push_back(spelling);
      }
    }
    for (const std::u16string& spelling : spellings) {
      for (std::size_t tail = 0; tail <= after.size(); ++tail) {
        SCOPED_TRACE(testing::Message()
                     << std::string(spelling.begin(), spelling.end()) << " " << tail);
        std::u16string text = std::u16string(c.before) + spelling + after.substr(0, tail);
        text.resize(std::min(text.size(), text.find(u'\0')));
        ExpectSameVb(text);
        ExpectEveryConvertedVbForm(text, &PlatformAnsi);
      }
    }
  }
}

// A reported name is spanned and widened sixteen bytes at once where sixteen are there: names of
// every length up to past sixteen, of the bytes at the edges of the name classes, each ended by
// a byte just outside a class (or a character beyond ASCII, or the text's end), near the end of
// the text and far from it.
TEST(ScannerDifferential, VbScannerNameEndTestsSixteenBytesAtOnce) {
  static constexpr std::u16string_view kNameUnits = u"09AZaz_mQ5";
  static constexpr std::u16string_view kEnds = u"/:@[`{\x7f\u00e9( \r";
  for (std::size_t length = 0; length <= 40; ++length) {
    std::u16string name;
    for (std::size_t k = 0; k < length; ++k)
      name += kNameUnits[(k * 7 + length) % kNameUnits.size()];
    for (const char16_t end : kEnds) {
      for (const std::u16string_view after : {u"", u"x\r\nend sub\r\n"}) {
        SCOPED_TRACE(testing::Message()
                     << length << " " << static_cast<int>(end) << " " << after.size());
        ExpectSameVb(u"Sub " + name + end + std::u16string(after) + u"sub " + name);
      }
    }
  }
}

// A header's blanks and name are read sixteen bytes at a time where the window holds 48 bytes
// from the keyword on, and byte by byte otherwise. The header follows a text longer than one of
// the window's pieces, mostly of name bytes, so that the window's room past the text's end holds
// name bytes of the earlier piece, which no read may take for the header's; the text ends at
// every byte of the header's last 48, and the blanks and the name run from none to more than
// sixteen bytes, to where a name that reaches the end lies partly or wholly in those 48.
TEST(ScannerDifferential, VbScannerHeaderNameNearTheEndOfALongText) {
  const std::u16string name_bytes(60, u'n');
  std::u16string before;
  while (before.size() < 17000) before += u"Function " + name_bytes + u"(x)\r\nEnd Function\r\n";
  for (const std::size_t blanks : {0u, 14u, 15u, 16u, 40u}) {
    for (const std::size_t name : {1u, 13u, 14u, 15u, 20u}) {
      const std::u16string header =
          u"Sub " + std::u16string(blanks, u' ') + name_bytes.substr(0, name) + u"(x)\r\nEnd Sub";
      for (std::size_t cut = 0; cut <= 48 + blanks && cut <= header.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << blanks << " " << name << " " << cut);
        const std::u16string text = before + header.substr(0, header.size() - cut);
        ExpectSameVb(text);
        ExpectEveryConvertedVbForm(text, &PlatformAnsi);
      }
    }
  }
}

// The window narrows sixteen units a step (64 in the wide form) and converts the characters
// beyond ASCII that lie wholly inside a step in place, when they give one byte per unit. Each
// group of characters below stands at every unit of a step (inside one, on its last unit,
// across two), followed by keywords, a name with a character beyond ASCII, a string and a
// comment, and the text ends at several distances after the group: in the step of the group or
// in a later one. In the two-byte code page the CJK characters give two bytes; in the one with
// a best fit, fullwidth letters and a surrogate pair spell keywords.
TEST(ScannerDifferential, VbScannerNarrowRunConvertsInsideSteps) {
  // Lone surrogates too: a low one, and a high one followed by ASCII.
  const std::u16string groups[] = {
      u"\u00e9",          u"\u00e9\u00c9",           u"\U0001F600",
      u"\u4e73",          u"\u00e9x\u4e2d",          u"\u00e9 \u00e9",
      u"\u00e9\u4e65",    std::u16string(1, 0xDC00), std::u16string(1, 0xD800),
      u"\uff53ub \uff4e", u"\uff45nd \uff53u",       u"\u00e9\uff46",
      u"\U0001F600ub p"};
  const std::u16string tail = u"sub a\u00e9b\r\nend sub\r\nfunction f \"\u00e9\" \r\n' x\r\n";
  // Whole procedures, longer than the window's own room, so that the NUL is found while
  // narrowing and the group stands outside any procedure.
  std::u16string body = bench::GenerateVbScript(3000, 5);
  body.resize(body.rfind(u"\r\n\r\n") + 4);
  ASSERT_GT(body.size(), 2048u);
  for (const std::u16string& group : groups) {
    // Sixteen consecutive places put the group at every unit of a step, and 64 at every unit of
    // a block of the wide form, whatever the alignment of the storage.
    for (std::size_t lane = 0; lane < 64; ++lane) {
      for (const std::size_t after : {0, 3, 9, 17, 30, 56}) {
        SCOPED_TRACE(testing::Message() << group.size() << " " << lane << " " << after);
        std::u16string text = body + std::u16string(lane, u'x');
        text += group;
        text += tail.substr(0, after);
        ExpectSameVb(text);
        ExpectEveryConvertedVbForm(text, &TwoByteAnsi);
        ExpectEveryConvertedVbForm(text, &BestFitAnsi);
      }
    }
  }
}

// About 3000 units of the pieces in random order, each after a run of up to `most_xs - 1` "x"s
// and a space.
template <std::size_t N>
std::u16string PiecesAtRandom(const std::u16string_view (&pieces)[N], uint32_t most_xs,
                              uint64_t seed) {
  bench::Random random(seed);
  std::u16string text;
  while (text.size() < 3000) {
    text += std::u16string(random.Below(most_xs), u'x') + u" ";
    text += pieces[random.Below(N)];
  }
  return text;
}

// A character beyond ASCII that gives one byte is converted once and then known by its unit's
// low bits. Characters that share those bits but give other bytes follow one another at random
// places: in the code page with a best fit, fullwidth letters that spell keywords ("\uff53ub"
// gives "sub") and Latin letters that do not; in the two-byte one, Latin letters of one byte and
// fullwidth ones of two.
TEST(ScannerDifferential, VbScannerConvertsCharactersSharingLowBits) {
  static constexpr std::u16string_view kPieces[] = {
      u"\u00d3ub a\r\n",      u"\uff53ub b\r\n",      u"\u00c5nd sub\r\n",
      u"\uff45nd sub\r\n",    u"\u00c6unction c\r\n", u"\uff46unction d\r\n",
      u"\u00d5 \uff55 x\r\n", u"end function\r\n",    u"end sub\r\n"};
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const std::u16string text = PiecesAtRandom(kPieces, 70, seed);
    ExpectSameVb(text);
    ExpectEveryConvertedVbForm(text, &BestFitAnsi);
    ExpectEveryConvertedVbForm(text, &TwoByteAnsi);
  }
}

// A code page in which the characters from U+0080 to U+00FF give letters of the keywords (so
// that a wrong byte for one changes what the scan finds: U+00FF gives "s", U+00FC "e", U+00AC
// "u") and every character above gives "?".
std::string LatinLettersAnsi(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    out += c < 0x80 ? static_cast<char>(c) : c <= 0xFF ? "sufend"[(c + 3) % 6] : '?';
  }
  return out;
}

// The wide narrowing writes the character below U+00FF that it converted last straight from the
// narrowed byte, which is that character's own unit and no other's. Characters that narrow to
// the same byte (U+00FF and every character above it narrow to 0xFF) or share the low byte of
// their unit (U+20AC and U+00AC) follow one another at random places, where a keyword's letter
// would stand: so a byte taken for the wrong character spells or breaks a keyword.
TEST(ScannerDifferential, VbScannerWritesTheLastConvertedCharacterFromItsByte) {
  static constexpr std::u16string_view kPieces[] = {u"\u00ff",           u"\u20ac",
                                                    u"\u00ffub a\r\n",   u"\u0100ub b\r\n",
                                                    u"\u20acub c\r\n",   u"s\u00acb d\r\n",
                                                    u"\u00fcnd sub\r\n", u"\u0100nd sub\r\n",
                                                    u"end sub\r\n",      u"\u00fe\u00ff\u0100 ",
                                                    u"sub x\r\n"};
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    ExpectEveryConvertedVbForm(PiecesAtRandom(kPieces, 40, seed), &LatinLettersAnsi);
  }
}

// Line ends of every kind: the generated texts with LF, CR LF and CR alone throughout.
TEST(ScannerDifferential, EveryKindOfLineEnd) {
  for (const std::u16string_view line_end : {u"\n", u"\r\n", u"\r"}) {
    SCOPED_TRACE(line_end.size() == 2 ? "CR LF" : line_end == u"\n" ? "LF" : "CR");
    const std::u16string js = bench::WithLineEnds(bench::GenerateJavaScript(100000, 3), line_end);
    EXPECT_GT(reference::ScanBraceFunctions("js", js).items.size(), 50u);
    ExpectSameBrace(js);
    ExpectSameVb(bench::WithLineEnds(bench::GenerateVbScript(60000, 3), line_end));
    ExpectSameVb(bench::WithLineEnds(SparseVbNoise(200, 5), line_end));
  }
}

KpxBool KPX_CALL CollectTitle(const TCheckItem* item, void* user_data) {
  // The symbol is the reported character of the content itself.
  EXPECT_EQ(*item->Symbol, item->Message[11]);
  static_cast<std::vector<reference::TitleReport>*>(user_data)->push_back(
      {item->StartPos, item->Message});
  return 1;
}

std::vector<reference::TitleReport> Title(const char16_t* content) {
  std::vector<reference::TitleReport> reports;
  TitleCheckHook("TITLE", content, &CollectTitle, &reports);
  return reports;
}

// The scanners and the TITLE check read whole aligned vectors and blocks of 64 units and find the
// NUL as they go: a text may begin at any unit of a block and end at any unit after it. Each
// text is handed on from every unit of the first blocks of one storage, and cut short by a NUL
// at every length.
TEST(ScannerDifferential, EveryStartAndEndWithinABlock) {
  const std::u16string storage = bench::GenerateBraceNoise(600, 11) + u"<a>" +
                                 SparseVbNoise(40, 11) + u"<<>>" + bench::GenerateVbNoise(300, 12);
  for (std::size_t offset = 0; offset < 136; ++offset) {
    SCOPED_TRACE(offset);
    const std::u16string_view view = std::u16string_view(storage).substr(offset);
    ExpectEveryBraceForm(storage.c_str() + offset, reference::ScanBraceFunctions("js", view).items);
    ExpectEveryVbForm(storage.c_str() + offset,
                      reference::ScanVbProcedures("vbs", view, &PlatformAnsi).items);
    EXPECT_EQ(Title(storage.c_str() + offset), reference::TitleCheck(view));
  }
  const std::u16string dense = u"f'\"/*{}\\<>\r\n sub end function \"' function a(){";
  for (std::size_t offset = 0; offset < 72; ++offset) {
    for (std::size_t length = 0; length <= 40; ++length) {
      SCOPED_TRACE(testing::Message() << offset << " " << length);
      std::u16string text = std::u16string(offset, u'x') + dense.substr(0, length);
      text.push_back(u'\0');
      text += dense;  // after the NUL: never read as text
      const std::u16string_view view = std::u16string_view(text).substr(offset);
      ExpectEveryBraceForm(text.c_str() + offset, reference::ScanBraceFunctions("js", view).items);
      ExpectEveryVbForm(
          text.c_str() + offset,
          reference::ScanVbProcedures("vbs", view.substr(0, view.find(u'\0')), &PlatformAnsi)
              .items);
      EXPECT_EQ(Title(text.c_str() + offset), reference::TitleCheck(view));
    }
  }
}

// Beyond the window's own room the VBScript scan finds the NUL while it narrows, a vector at a
// time: texts longer than that room, each begun at every unit of a vector and ended at every
// unit of a few vectors, with characters beyond ASCII (one unit and a pair) right before the
// end and at every lane.
TEST(ScannerDifferential, VbScannerFindsTheNulWhileNarrowing) {
  const std::u16string body = bench::GenerateVbScript(3000, 7);
  const std::u16string tail = u"\u00e9sub \U0001F600x\r\nend sub\u00e9\u4e2d ' c\u00e9\r\nx";
  for (std::size_t offset = 0; offset < 9; ++offset) {
    for (std::size_t length = 0; length <= tail.size(); ++length) {
      SCOPED_TRACE(testing::Message() << offset << " " << length);
      std::u16string text = std::u16string(offset, u'x') + body + tail.substr(0, length);
      text.push_back(u'\0');
      text += tail;  // after the NUL: never read as text
      const std::u16string_view view = std::u16string_view(text).substr(offset);
      ExpectEveryVbForm(
          text.c_str() + offset,
          reference::ScanVbProcedures("vbs", view.substr(0, view.find(u'\0')), &PlatformAnsi)
              .items);
    }
  }
}

// A text whose first vector holds NULs before it (an allocator may keep zeros right before the
// storage it hands out): those are no end of the text.
TEST(ScannerDifferential, NulsBeforeTheTextInItsFirstVector) {
  const std::u16string parts =
      u"x = 'a' function f() { \"{\" } function g() {}\r\n"
      u"Sub s\r\nEnd Sub <b> function h(){}";
  for (std::size_t offset = 1; offset <= 24; ++offset) {
    SCOPED_TRACE(offset);
    const std::u16string text = parts + parts;
    const std::u16string storage = std::u16string(offset, u'\0') + text;
    const char16_t* const start = storage.c_str() + offset;
    ExpectEveryBraceForm(start, reference::ScanBraceFunctions("js", text).items);
    ExpectEveryVbForm(start, reference::ScanVbProcedures("vbs", text, &PlatformAnsi).items);
    EXPECT_EQ(Title(start), reference::TitleCheck(text));
  }
}

TEST(TitleDifferential, GeneratedTitles) {
  for (const std::u16string& text :
       {bench::TitleText(100000), bench::TitleAllBrackets(3000), bench::GenerateBraceNoise(5000, 3),
        bench::GenerateHtmlPage(20000, 2)}) {
    EXPECT_EQ(Title(text.c_str()), reference::TitleCheck(text));
  }
}

// Texts longer than two of the pieces in which the VBScript scan converts its text (16 Ki
// units), in the two-byte code page: characters of two bytes, some whose second byte is a
// keyword's letter ("\u4e73" gives "s", "\u4e65" gives "e"), and surrogate pairs, also on each
// side of the boundaries between pieces. The scan must see exactly the bytes of the whole text.
TEST(ScannerDifferential, VbScannerInATwoByteCodePageAcrossPieces) {
  static constexpr std::u16string_view kPieces[] = {
      u"\u4e73ub x\r\n", u"\u4e65nd sub\r\n",    u"Sub \u4e2d\u4e2d\r\n",
      u"\U0001F600",     u"fun\u4e63tion y\r\n", u"' \u4e2d\u4e2d\r\nEnd Sub\r\n",
      u"\"\u4e22\"\r\n"};
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    bench::Random random(seed);
    std::u16string text;
    while (text.size() < 36000) {
      // A pair or a two-byte character right before, on or after a multiple of 1024 units.
      const std::size_t to_boundary = 1024 - text.size() % 1024;
      if (to_boundary <= 3 && random.Chance(50)) {
        text += random.Chance(50) ? u"\U0001F600" : u"\u4e73";
      } else if (random.Chance(30)) {
        text += kPieces[random.Below(std::size(kPieces))];
      } else {
        text += bench::GenerateVbNoise(1 + random.Below(60), seed * 100 + text.size());
      }
    }
    text = text.substr(0, text.find(u'\0'));
    ExpectEveryConvertedVbForm(text, &TwoByteAnsi);
    ExpectSameVb(text);
  }
}

}  // namespace
}  // namespace kpx

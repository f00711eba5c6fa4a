#include "host/document.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/encoding.h"
#include "host/hook_input.h"

namespace kpx::host {
namespace {

using namespace std::string_literals;

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

// The elements of one kind, as "tag|content" texts (UTF-8) for easy comparison.
std::vector<std::string> Contents(const Document& document, ElementKind kind) {
  std::vector<std::string> out;
  for (const Element& element : document.elements()) {
    if (element.kind == kind) {
      out.push_back(Utf8(document.Slice(element.tag)) + "|" +
                    Utf8(document.Slice(element.content)));
    }
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST(DocumentPositions, LinesAndColumnsCountCharactersAfterAnyLineEnd) {
  // Line 1: "a", e-acute (2 bytes), a character outside the BMP (2 units), "b", CRLF.
  // Line 2: "c", CR alone. Line 3: "d", LF. Line 4: "e".
  const Document document = Document::Read(
      "a\xC3\xA9\xF0\x9F\x98\x80"
      "b\r\nc\rd\ne");
  const std::u16string& text = document.text();
  ASSERT_EQ(text, u"a\u00E9\U0001F600b\r\nc\rd\ne");
  struct Case {
    char16_t unit;
    std::size_t position;
    LineColumn expected;
    std::size_t byte;
  } cases[] = {
      {u'a', 0, {1, 1}, 0},  {u'b', 4, {1, 4}, 7},  {u'\r', 5, {1, 5}, 8},
      {u'c', 7, {2, 1}, 10}, {u'd', 9, {3, 1}, 12}, {u'e', 11, {4, 1}, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(text[c.position], c.unit);
    EXPECT_EQ(document.LineColumnOf(c.position), c.expected);
    EXPECT_EQ(document.ByteOffset(c.position), c.byte);
  }
  EXPECT_EQ(document.LineColumnOf(text.size()), (LineColumn{4, 2}));
  EXPECT_EQ(document.ByteOffset(text.size()), 15u);
}

TEST(DocumentScripts, ContentIsRawUpToTheEndTagThatHtmlObeys) {
  struct Case {
    std::string page;
    Texts scripts;
  } cases[] = {
      {"<script>f()</script>", {"script|f()"}},
      {"<SCRIPT Language=\"JavaScript\">a</SCRIPT >", {"SCRIPT Language=\"JavaScript\"|a"}},
      // ">" inside a quoted attribute value does not end the start tag.
      {"<script data-x=\"a>b\" type='t'>c</script>", {"script data-x=\"a>b\" type='t'|c"}},
      // HTML ends a script at "</script" even inside a JavaScript string.
      {"<script>var s = \"</script>\"; f()</script>", {"script|var s = \""}},
      // ... but not at "</scripts" or "</script0".
      {"<script>a</scripts>b</script0>c</script>", {"script|a</scripts>b</script0>c"}},
      // Inside "<!--", a "<script>" hides the next "</script>".
      {"<script><!-- document.write('<script></script>'); //--></script>x",
       {"script|<!-- document.write('<script></script>'); //-->"}},
      // "-->" ends the escape, so the next "<script>" is plain text again.
      {"<script><!-- a --><script></script>", {"script|<!-- a --><script>"}},
      // In the escaped state "</script>" still ends the element.
      {"<script><!-- a </script>b", {"script|<!-- a "}},
      // A script left open runs to the end of the file.
      {"<script src=x />var a;", {"script src=x|var a;"}},
      {"<p><script>", {"script|"}},
      // A start tag cut off by the end of the file is no element.
      {"<script type=\"text/javascript", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const Document document = Document::Read(c.page);
    EXPECT_EQ(Contents(document, ElementKind::kScript), c.scripts);
  }
}

TEST(DocumentScripts, ClosedFlagStartAndAttributes) {
  const Document document = Document::Read(
      "x\n<script TYPE = text/vbscript Language='VBScript' defer>s</script><script>t");
  ASSERT_EQ(document.elements().size(), 2u);
  const Element& first = document.elements()[0];
  EXPECT_TRUE(first.closed);
  EXPECT_EQ(first.start, 2u);
  EXPECT_EQ(document.LineColumnOf(first.start), (LineColumn{2, 1}));
  const AttributeRange attributes = document.AttributesOf(first);
  ASSERT_EQ(attributes.size(), 3u);
  EXPECT_EQ(attributes[0].name, u"type");
  EXPECT_EQ(attributes[0].value, u"text/vbscript");
  EXPECT_EQ(attributes[1].name, u"language");
  EXPECT_EQ(attributes[1].value, u"VBScript");
  EXPECT_EQ(attributes[2].name, u"defer");
  EXPECT_FALSE(attributes[2].has_value);
  EXPECT_FALSE(document.elements()[1].closed);
  EXPECT_EQ(document.elements()[1].content.end, document.text().size());
}

TEST(DocumentMarkup, CommentsAndRawTextHideMarkup) {
  struct Case {
    std::string page;
    Texts scripts;
    Texts titles;
  } cases[] = {
      {"<!-- <script>function a(){}</script> --><script>b</script>", {"script|b"}, {}},
      {"<!-- <title>x</title> --!><title>y</title>", {}, {"title|y"}},
      // "<!-->" and "<!--->" are empty comments.
      {"<!--><script>a</script><!---><title>t</title>", {"script|a"}, {"title|t"}},
      {"<style>p{} <script>a</script></style><script>b</script>", {"script|b"}, {}},
      {"<textarea><title>no</title></textarea><title>yes</title>", {}, {"title|yes"}},
      {"<xmp><script>a</script></xmp>", {}, {}},
      {"<plaintext><script>a</script>", {}, {}},
      // Bogus comments: "<!" and "<?" other than PHP end at the first ">".
      {"<!ELEMENT x><?xml version=\"1.0\"?><script>a</script>", {"script|a"}, {}},
      // An end tag with attributes is read and dropped.
      {"</div class=\"<script>\"><script>a</script>", {"script|a"}, {}},
      // A "<" that starts no markup is text; "</" and a blank start a bogus comment.
      {"a < b <3 <script>c</script>", {"script|c"}, {}},
      {"</ <script>c</script>", {}, {}},
      {"<!-- unterminated <script>a</script>", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const Document document = Document::Read(c.page);
    EXPECT_EQ(Contents(document, ElementKind::kScript), c.scripts);
    EXPECT_EQ(Contents(document, ElementKind::kTitle), c.titles);
  }
}

TEST(DocumentMarkup, TitleContentRunsToItsEndTag) {
  struct Case {
    std::string page;
    Texts titles;
  } cases[] = {
      {"<title>A < B > C</title>", {"title|A < B > C"}},
      {"<TITLE lang=fr>x <b>y</b></Title>", {"TITLE lang=fr|x <b>y</b>"}},
      {"<title>one</title><title>two</title>", {"title|one", "title|two"}},
      {"<title>open", {"title|open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Contents(Document::Read(c.page), ElementKind::kTitle), c.titles);
  }
}

TEST(DocumentMarkup, MetaTextExcludesTheClosingBlanksAndSlash) {
  struct Case {
    std::string page;
    Texts metas;
  } cases[] = {
      {"<meta name=a>", {"meta name=a"}},
      {"<META http-equiv=\"refresh\" content=\"5\" url=\"x.htm\" />",
       {"META http-equiv=\"refresh\" content=\"5\" url=\"x.htm\""}},
      {"<meta name='a' >", {"meta name='a'"}},
      // In an unquoted value "/" is part of the value.
      {"<meta content=a/>", {"meta content=a/"}},
      {"<meta>", {"meta"}},
      {"<meta a=1><!-- <meta b=2> --><meta c=3>", {"meta a=1", "meta c=3"}},
      {"<script><meta a=1></script>", {}},
      {"<meta name=a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const Document document = Document::Read(c.page);
    Texts metas;
    for (const TagSpan& meta : document.metas()) metas.push_back(Utf8(document.Slice(meta.text)));
    EXPECT_EQ(metas, c.metas);
  }
}

TEST(DocumentMarkup, DoctypeIsTheFirstDeclarationOutsideComments) {
  struct Case {
    std::string page;
    std::optional<std::string> text;
    bool closed;
    std::size_t start;
  } cases[] = {
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\r\n"
       "  \"http://www.w3.org/TR/html4/strict.dtd\">",
       "!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\r\n"
       "  \"http://www.w3.org/TR/html4/strict.dtd\"",
       true, 0},
      {"<!doctype html >", "!doctype html", true, 0},
      {"<!-- <!DOCTYPE a> --><!DOCTYPE b><!DOCTYPE c>", "!DOCTYPE b", true, 21},
      {"<!DOCTYPE html", "!DOCTYPE html", false, 0},
      {"<html>", std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const Document document = Document::Read(c.page);
    ASSERT_EQ(document.doctype().has_value(), c.text.has_value());
    if (!c.text) continue;
    EXPECT_EQ(Utf8(document.Slice(document.doctype()->text)), *c.text);
    EXPECT_EQ(document.doctype()->closed, c.closed);
    EXPECT_EQ(document.doctype()->start, c.start);
  }
}

TEST(DocumentServer, BlocksAreFoundWhereverTheyStand) {
  struct Case {
    std::string page;
    Texts asp;
    Texts php;
  } cases[] = {
      {"<% Sub A %>x<%= v %>", {"| Sub A ", "|= v "}, {}},
      // Classic ASP ends a block at the first "%>", inside a string too.
      {"<% s = \"%>\" %>", {"| s = \""}, {}},
      {"<?php function f() {} ?><?= $x ?>", {}, {"| function f() {} ", "| $x "}},
      // PHP: "?>" inside a string or a block comment does not end the block; a line comment
      // ends at "?>".
      {"<?php $a = '?>'; /* ?> */ ?>", {}, {"| $a = '?>'; /* ?> */ "}},
      {"<?php // note ?>tail", {}, {"| // note "}},
      {"<?php $s = \"a\\\"?>\"; ?>", {}, {"| $s = \"a\\\"?>\"; "}},
      // "<?php" must be followed by a blank; "<?xml" is no PHP.
      {"<?phpx ?><?xml ?>", {}, {}},
      {"<?PHP\nf();", {}, {"|\nf();"}},
      // Inside comments, tags and scripts: the server reads the page before the browser does.
      {"<!-- <% A %> -->", {"| A "}, {}},
      {"<a href=\"<%= u %>\">", {"|= u "}, {}},
      {"<script>var a = '<%= v %>';</script>", {"|= v "}, {}},
      // The directive is not a block.
      {"<%@ Language=VBScript %><% x %>", {"| x "}, {}},
      {"<% open", {"| open"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const Document document = Document::Read(c.page);
    EXPECT_EQ(Contents(document, ElementKind::kAsp), c.asp);
    EXPECT_EQ(Contents(document, ElementKind::kPhp), c.php);
  }
}

TEST(DocumentServer, ServerCodeDoesNotDisturbTheHtmlAround) {
  // "%>" inside the block would end the tag if the HTML layer saw it; "</script>" inside a
  // server string would end the element.
  const Document document = Document::Read(
      "<meta content=<%= a > b %>><script>x = '<% Response.Write \"</script>\" %>'; y"
      "</script><title>T <%= t %></title>");
  ASSERT_EQ(document.metas().size(), 1u);
  EXPECT_EQ(Utf8(document.Slice(document.metas()[0].text)), "meta content=<%= a > b %>");

  ASSERT_EQ(document.elements().size(), 5u);  // meta's block, script, its block, title, block
  const Element& script = document.elements()[1];
  EXPECT_EQ(script.kind, ElementKind::kScript);
  EXPECT_EQ(Utf8(document.Slice(script.content)), "x = '<% Response.Write \"</script>\" %>'; y");
  EXPECT_EQ(document.elements()[2].kind, ElementKind::kAsp);
  // The hooks see the client's script with the server code blanked, positions unchanged.
  EXPECT_EQ(Utf8(HookContent(document, script)), "x = '                                '; y");
  const Element& title = document.elements()[3];
  EXPECT_EQ(Utf8(HookContent(document, title)), "T         ");
  // A server block's own content is handed over as it stands.
  EXPECT_EQ(Utf8(HookContent(document, document.elements()[4])), "= t ");
}

TEST(DocumentServer, BlockInsideAStartTagComesAfterItsElement) {
  const Document document = Document::Read("<script src=\"<%= base %>/a.js\">f()</script>");
  ASSERT_EQ(document.elements().size(), 2u);
  EXPECT_EQ(document.elements()[0].kind, ElementKind::kScript);
  EXPECT_EQ(document.elements()[1].kind, ElementKind::kAsp);
  EXPECT_EQ(Utf8(document.Slice(document.elements()[0].tag)), "script src=\"<%= base %>/a.js\"");
}

// The page keeps every element's attributes in one store, in the order the start tags end; the
// elements put back in the order they begin still find their own.
TEST(DocumentServer, AttributesFollowTheirElementsPutBackInOrder) {
  const Document document = Document::Read(
      "<script a=\"<%= x %>\" b=&lt;2></script><script c>t</script><% y %>"
      "<title lang=en d=\"<% z %>\">");
  std::vector<std::string> found;
  for (const Element& element : document.elements()) {
    std::string line = std::string(PresentedTagName(element.kind)) + ":";
    const AttributeRange attributes = document.AttributesOf(element);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      line += " " + Utf8(attributes[i].name);
      if (attributes[i].has_value) line += "=" + Utf8(attributes[i].value);
    }
    found.push_back(line);
  }
  EXPECT_EQ(found, (Texts{"SCRIPT: a=<%= x %> b=<2", "_ASP:", "SCRIPT: c",
                          "_ASP:", "TITLE: lang=en d=<% z %>", "_ASP:"}));
}

TEST(DocumentServer, HookContentKeepsLineBreaksAndReplacesNul) {
  const Document document = Document::Read("<script>a<%\r\nb\n%>c\0d</script>"s);
  ASSERT_FALSE(document.elements().empty());
  EXPECT_EQ(HookContent(document, document.elements()[0]), u"a  \r\n \n  c\uFFFDd");
}

// A hook gets a block of the page's own text, ended by a NUL mark, when nothing in it changes for
// the hooks; the mark goes with the HookText, and meanwhile every position is answered as
// without it, in every column unit and in bytes of UTF-8 and UTF-16.
TEST(DocumentServer, ContentInPlaceEndsAtAMarkThatPositionsDoNotSee) {
  const std::string page =
      "<p>caf\xC3\xA9\r\n<% Function A()\r\nEnd Function %>\n<script>f(1)\r</script>"
      "<script>a <% x %> b</script><title>t\0u</title><% end"s;
  for (const std::string& bytes : {page, "\xFF\xFE"s + [&] {
                                     std::string wide;
                                     for (const char16_t unit : Utf8ToUtf16(page)) {
                                       wide.push_back(static_cast<char>(unit & 0xFF));
                                       wide.push_back(static_cast<char>(unit >> 8));
                                     }
                                     return wide;
                                   }()}) {
    Document document = Document::Read(bytes);
    SCOPED_TRACE(EncodingName(document.encoding()));
    const Document plain = Document::Read(bytes);
    const std::u16string text = document.text();
    std::u16string buffer;
    std::vector<bool> in_place;
    for (const Element& element : plain.elements()) {
      const std::u16string expected = HookContent(plain, element);
      {
        const HookText hook_text = HookContentInPlace(document, element, &buffer);
        in_place.push_back(hook_text.c_str() == document.text().data() + element.content.begin);
        ASSERT_EQ(std::u16string(hook_text.c_str()), expected);
        for (std::size_t p = 0; p <= text.size(); ++p) {
          for (const ColumnUnit unit : {ColumnUnit::kChar, ColumnUnit::kUtf16, ColumnUnit::kByte}) {
            ASSERT_EQ(document.LineColumnOf(p, unit), plain.LineColumnOf(p, unit)) << p;
          }
          ASSERT_EQ(document.ByteOffset(p), plain.ByteOffset(p)) << p;
        }
      }
      ASSERT_EQ(document.text(), text);
    }
    // In place: the first ASP block, the first SCRIPT, the block that runs to the end; copied:
    // the SCRIPT with server code, the TITLE with a NUL (the ASP block inside the SCRIPT is in
    // place too).
    EXPECT_EQ(in_place, (std::vector<bool>{true, true, false, true, false, true}));
  }
  Document short_text = Document::Read("a\r\n\xC3\xA9");
  for (const std::size_t at : {1u, 2u, 3u, 4u}) EXPECT_FALSE(short_text.MarkEndAt(at)) << at;
  EXPECT_TRUE(short_text.MarkEndAt(0));
  EXPECT_EQ(short_text.text(), u"a\r\n\u00E9");
}

TEST(DocumentServer, AspLanguageComesFromTheFirstDirective) {
  struct Case {
    std::string page;
    std::u16string language;
  } cases[] = {
      {"<% x %>", u"VBScript"},
      {"<%@ Language=JavaScript %>", u"JavaScript"},
      {"<%@LANGUAGE=\"JScript\" CODEPAGE=65001%>", u"JScript"},
      {"<% @ CodePage = 1252 language = 'VBScript' %>", u"VBScript"},
      {"<%@ Language=JavaScript %><%@ Language=VBScript %>", u"JavaScript"},
      {"<%@ Language=", u"VBScript"},
      {"<%@ Language=Perl", u"Perl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Document::Read(c.page).server_language(), c.language);
  }
}

TEST(DocumentPresentation, ScriptTagGetsThePageLanguageWhenItNamesNone) {
  struct Case {
    std::string page;
    std::string presented;
    std::string as_written;
  } cases[] = {
      {"<script>", "script language=\"JavaScript\"", "script"},
      {"<script type=\"text/javascript\">",
       "script type=\"text/javascript\" language=\"JavaScript\"",
       "script type=\"text/javascript\""},
      {"<script type=' TEXT/JavaScript '>",
       "script type=' TEXT/JavaScript ' language=\"JavaScript\"",
       "script type=' TEXT/JavaScript '"},
      {"<script type=module>", "script type=module language=\"JavaScript\"", "script type=module"},
      {"<script type=\"\">", "script type=\"\" language=\"JavaScript\"", "script type=\"\""},
      {"<script type=text/vbscript>", "script type=text/vbscript language=\"VBScript\"",
       "script type=text/vbscript"},
      // A data block or template is no script: nothing is added.
      {"<script type=\"text/template\">", "script type=\"text/template\"",
       "script type=\"text/template\""},
      {"<script type=\"application/ld+json\">", "script type=\"application/ld+json\"",
       "script type=\"application/ld+json\""},
      // A language named by the page is left alone, even an empty one.
      {"<script language=vbscript type=text/javascript>",
       "script language=vbscript type=text/javascript",
       "script language=vbscript type=text/javascript"},
      {"<script LANGUAGE=\"\">", "script LANGUAGE=\"\"", "script LANGUAGE=\"\""},
      // Server-side scripts without a type take the page's ASP language.
      {"<%@ Language=JScript %><script runat=server>", "script runat=server language=\"JScript\"",
       "script runat=server"},
      {"<script runat=\"Server\">", "script runat=\"Server\" language=\"VBScript\"",
       "script runat=\"Server\""},
      {"<title>", "title", "title"},
      {"<% x %>", "_ASP language=\"VBScript\"", "_ASP language=\"VBScript\""},
      {"<%@ language=JavaScript %><% x %>", "_ASP language=\"JavaScript\"",
       "_ASP language=\"JavaScript\""},
      {"<?php x ?>", "_PHP", "_PHP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const Document document = Document::Read(c.page);
    ASSERT_EQ(document.elements().size(), 1u);
    const Element& element = document.elements()[0];
    EXPECT_EQ(Utf8(PresentedTagText(document, element, false)), c.presented);
    EXPECT_EQ(Utf8(PresentedTagText(document, element, true)), c.as_written);
  }
}

TEST(DocumentSourceKinds, ScriptFilesAreOneBlockOfTheirLanguage) {
  struct Case {
    std::string bytes;
    SourceKind kind;
    ElementKind element_kind;
    std::string tag;
    std::string content;
  } cases[] = {
      {"function a() {}\n", SourceKind::kJavaScript, ElementKind::kScript,
       "SCRIPT language=\"JavaScript\"", "function a() {}\n"},
      // A script file holds no markup, so "</script>" in it is code.
      {"s = '</script>'", SourceKind::kJavaScript, ElementKind::kScript,
       "SCRIPT language=\"JavaScript\"", "s = '</script>'"},
      {"\xEF\xBB\xBFSub A\r\nEnd Sub", SourceKind::kVBScript, ElementKind::kScript,
       "SCRIPT language=\"VBScript\"", "Sub A\r\nEnd Sub"},
      {"function f() {}", SourceKind::kPhp, ElementKind::kPhp, "_PHP", "function f() {}"},
      // A PHP file with an opening tag is read as PHP reads it.
      {"<html><?php\nfunction f() {}\n", SourceKind::kPhp, ElementKind::kPhp, "_PHP",
       "\nfunction f() {}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Document document = Document::Read(c.bytes, c.kind);
    ASSERT_EQ(document.elements().size(), 1u);
    const Element& element = document.elements()[0];
    EXPECT_EQ(element.kind, c.element_kind);
    EXPECT_EQ(Utf8(PresentedTagText(document, element, false)), c.tag);
    EXPECT_EQ(Utf8(document.Slice(element.content)), c.content);
  }
}

TEST(DocumentEncodings, RangesMapBackToTheBytesOfEveryEncoding) {
  // The same page in four encodings: the META tag's byte range must cut out exactly its text.
  const std::u16string page = u"<title>\u00E9t\u00E9</title><meta name=\"caf\u00E9\">";
  struct Case {
    Encoding encoding;
    std::string prefix;
  } cases[] = {
      {Encoding::kUtf8, ""},
      {Encoding::kUtf8Bom, "\xEF\xBB\xBF"},
      {Encoding::kUtf16Le, "\xFF\xFE"},
      {Encoding::kUtf16Be, "\xFE\xFF"},
      {Encoding::kWindows1252, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EncodingName(c.encoding));
    const std::string bytes = c.prefix + *Encode(page, c.encoding);
    const Document document = Document::Read(bytes);
    EXPECT_EQ(document.encoding(), c.encoding);
    ASSERT_EQ(document.metas().size(), 1u);
    const TextRange range = document.metas()[0].text;
    const std::size_t begin = document.ByteOffset(range.begin);
    const std::size_t end = document.ByteOffset(range.end);
    EXPECT_EQ(bytes.substr(begin, end - begin), *Encode(u"meta name=\"caf\u00E9\"", c.encoding));
  }
}

// Checks what must hold for any input: ranges inside the text and in order, positions mapped.
void ExpectConsistent(const Document& document) {
  const std::size_t size = document.text().size();
  std::size_t previous_start = 0;
  for (const Element& element : document.elements()) {
    EXPECT_LE(previous_start, element.start);
    previous_start = element.start;
    EXPECT_LE(element.content.begin, element.content.end);
    EXPECT_LE(element.content.end, size);
    EXPECT_LE(element.tag.begin, element.tag.end);
    EXPECT_EQ(HookContent(document, element).size(), element.content.size());
  }
  for (const TagSpan& meta : document.metas()) {
    EXPECT_LE(meta.text.begin, meta.text.end);
    EXPECT_LE(meta.text.end, size);
  }
  if (document.doctype()) {
    EXPECT_LE(document.doctype()->text.end, size);
  }
  EXPECT_LE(document.LineColumnOf(size).line, size + 1);
}

TEST(DocumentRobustness, EveryPrefixOfARichPageReadsConsistently) {
  const std::string page =
      "\xEF\xBB\xBF<!DOCTYPE html><%@ Language=VBScript %><html><head><title>a<b</title>"
      "<meta http-equiv=refresh content=\"5\" url='x'/><style>p{}</style></head><body>"
      "<!-- c --><script type=\"text/javascript\"><!-- s = '<script></script>'; --></script>"
      "<% Sub A %><?php function f() { return '?>'; } ?><?= $x ?>\r\n\xF0\x9F\x98\x80\xC3";
  for (std::size_t length = 0; length <= page.size(); ++length) {
    SCOPED_TRACE(length);
    ExpectConsistent(Document::Read(page.substr(0, length)));
  }
}

TEST(DocumentRobustness, RandomBytesNeverBreakTheReader) {
  // Bytes drawn from the characters that drive the state machines, plus NUL and high bytes.
  static const char kChars[] = "<>!-/?%=\"'`#*\\ \r\nscriptSCRIPTtlemaphd@\xC3\xA9\xFF\xFE";
  const std::string alphabet(kChars, sizeof kChars);  // the terminating NUL included
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 64, ' ');
    for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(bytes);
    for (const SourceKind kind : {SourceKind::kPage, SourceKind::kPhp}) {
      ExpectConsistent(Document::Read(bytes, kind));
    }
  }
}

TEST(DocumentRobustness, LargePathologicalInputsReadInLinearTime) {
  // Each of these would take hours if some state rescanned what it had read.
  const std::string patterns[] = {"<script><!--<script>",
                                  "<a b='",
                                  "<!--",
                                  "<%",
                                  "<?php '",
                                  "</scrip",
                                  "<title><",
                                  "<!DOCTYPE ",
                                  "<meta a=b ",
                                  "<abcdef",
                                  "<a bcdef=",
                                  "<a b=cdef"};
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    std::string bytes;
    while (bytes.size() < (1u << 20)) bytes += pattern;
    const Document document = Document::Read(bytes);
    EXPECT_EQ(document.text().size(), bytes.size());
  }
  std::string long_line(1u << 20, 'x');
  const Document document = Document::Read(long_line);
  for (std::size_t p = 0; p < long_line.size(); p += 97) {
    ASSERT_EQ(document.LineColumnOf(p).column, p + 1);
  }
}

}  // namespace
}  // namespace kpx::host

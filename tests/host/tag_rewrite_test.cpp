/*
 * Tests the refusals around rewriting a page's DOCTYPE and META tags through hooks that take 8-bit
 * text. One test checks the tag text already in the page, the other the new value for a DOCTYPE
 * field. Both expect a refusal code together with a readable reason.
 */
#include "host/tag_rewrite.h"

#include <gtest/gtest.h>

#include <string>

namespace kpx::host {
namespace {

using namespace std::string_literals;

// A tag text that the hooks could not read whole, or not give back unchanged, is refused
// before any hook is called: the registration here has no hooks at all.
TEST(TagRewrite, RefusesTagTextsThatTheCodePageCannotCarry) {
  const RecordedRegistration no_hooks;
  // The s suffix on the first page keeps its full length; as a plain literal it would be cut at
  // the first NUL. Each page has the same defect in both tags, so one row covers both rewrites.
  const struct {
    const char* name;
    std::u16string page;
    RewriteRefusal refusal;
    std::string reason;
  } cases[] = {
      {"NUL", u"<!DOCTYPE html\0x><meta name=a\0b>"s, RewriteRefusal::kTagHoldsNul,
       "the tag holds a NUL character"},
      {"outside Windows-1252", u"<!DOCTYPE \u0141><meta name=\u0141>",
       RewriteRefusal::kTagNotInCodePage,
       "the tag holds characters that Windows-1252 cannot represent; the plug-ins cannot "
       "rewrite it without damage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document page = Document::FromText(c.page);
    ASSERT_TRUE(page.doctype());
    ASSERT_EQ(page.metas().size(), 1u);
    const TagRewriteResult doctype =
        RewriteDoctypeText(page, *page.doctype(), no_hooks, {}, "the tag");
    EXPECT_EQ(doctype.refusal, c.refusal);
    EXPECT_EQ(doctype.reason, c.reason);
    // The new value "b" is plain ASCII, so the refusal can come only from the tag's existing text.
    const TagRewriteResult meta =
        RewriteMetaText(page, page.metas()[0], no_hooks, "name", "b", "the tag");
    EXPECT_EQ(meta.refusal, c.refusal);
    EXPECT_EQ(meta.reason, c.reason);
  }
}

// An accepted value comes back as Windows-1252 bytes, so U+00E9 becomes the single byte E9. Field
// names match in any letter case.
TEST(TagRewrite, FieldValuesStayInsideTheirLiteralAndTheCodePage) {
  const struct {
    DoctypeEdit edit;
    RewriteRefusal refusal;
    std::string text;
  } cases[] = {
      {{"DTD", u"-//W3C//DTD HTML 4.01//EN"}, RewriteRefusal::kNone, "-//W3C//DTD HTML 4.01//EN"},
      {{"uri", u"caf\u00e9.dtd"}, RewriteRefusal::kNone, "caf\xE9.dtd"},
      {{"uri", u""}, RewriteRefusal::kNone, ""},
      {{"name", u"x"}, RewriteRefusal::kUnknownField, ""},
      {{"", u"x"}, RewriteRefusal::kUnknownField, ""},
      {{"dtd", u"a\"b"}, RewriteRefusal::kFieldEndsLiteral, ""},
      {{"dtd", u"a>b"}, RewriteRefusal::kFieldEndsLiteral, ""},
      {{"type", u"a\nb"}, RewriteRefusal::kFieldEndsLiteral, ""},
      {{"scope", u"\u0141"}, RewriteRefusal::kValueNotInCodePage, ""},
      {{"scope", u"\U0001F600"}, RewriteRefusal::kValueNotInCodePage, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit.field);
    const TagRewriteResult value = DoctypeFieldValue(c.edit);
    EXPECT_EQ(value.refusal, c.refusal);
    // Text is empty on refusal but also for the accepted empty uri, so the refusal code tells them
    // apart.
    EXPECT_EQ(value.text, c.text);
    EXPECT_EQ(value.reason.empty(), c.refusal == RewriteRefusal::kNone);
  }
}

}  // namespace
}  // namespace kpx::host

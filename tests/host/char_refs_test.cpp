#include "host/char_refs.h"

#include <gtest/gtest.h>

#include <string_view>

#include "host/encoding.h"

namespace kpx::host {
namespace {

TEST(CharRefs, AttributeValuesDecodeAsBrowsersDecodeThem) {
  struct Case {
    std::u16string_view value;
    std::u16string_view decoded;
  } cases[] = {
      {u"text/javascript", u"text/javascript"},
      // Numeric references, decimal and hexadecimal, ";" optional.
      {u"text&#47;javascript", u"text/javascript"},
      {u"text&#x2F;javascript", u"text/javascript"},
      {u"text&#X2f;java&#115;cript", u"text/javascript"},
      {u"text&#47javascript", u"text/javascript"},
      {u"&#0047;&#x00002f;", u"//"},
      {u"&#x1F600;", u"\U0001F600"},
      // Windows-1252 for 0x80 to 0x9F (its five holes as C1 controls); U+FFFD for 0,
      // surrogates and values past Unicode, however long.
      {u"&#128;&#x9F;&#x81;", u"\u20AC\u0178\u0081"},
      {u"&#0;&#xD800;&#x110000;&#99999999999999999999;", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Without digits it is text.
      {u"&#;&#x;&#xg;&", u"&#;&#x;&#xg;&"},
      // Named references.
      {u"text&sol;javascript", u"text/javascript"},
      {u"text&sol;javascript&period;1", u"text/javascript.1"},
      {u"&lt;&gt;&quot;&apos;&amp;&AMP;", u"<>\"'&&"},
      {u"&Tab;text/vbscript&NewLine;", u"\ttext/vbscript\n"},
      {u"&fjlig;", u"fj"},
      {u"&&sol;", u"&/"},
      // Only amp, lt, gt, quot (and capitals) may lose their ";", and then not before "=" or
      // an alphanumeric.
      {u"a&amp-b&amp", u"a&-b&"},
      {u"a&ampb&amp=b&amp1", u"a&ampb&amp=b&amp1"},
      {u"&lt;imes &ltimes;", u"<imes &ltimes;"},
      {u"&sol &solx;", u"&sol &solx;"},
      // Names outside the table stay as written; so does the letter case of a name.
      {u"&eacute; &unknown; &SOL;", u"&eacute; &unknown; &SOL;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.value));
    EXPECT_EQ(Utf16ToUtf8(DecodeAttributeValue(c.value)), Utf16ToUtf8(c.decoded));
  }
}

}  // namespace
}  // namespace kpx::host

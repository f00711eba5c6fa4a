#include "host/page_scanner.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <utility>

#include "common/unit_vectors.h"
#include "host/asp_directive.h"
#include "host/char_refs.h"
#include "host/html_chars.h"
#include "host/server_blocks.h"

namespace kpx::host {
namespace {

// A peek past the end of the text answers this value, which no code unit has, so that every
// character test fails there.
constexpr char32_t kPastEnd = 0x110000;

// What ends a tag name: a blank, "/" or ">".
constexpr bool IsTagNameEnd(char32_t c) { return IsHtmlSpace(c) || c == '/' || c == '>'; }

// Tag and attribute names are kept in small letters, cut one unit past the longest name that
// the reader looks for, so that a longer name never equals one of them.
constexpr std::size_t kNameLimit = 16;
static_assert(kNameLimit + 1 <= UINT8_MAX, "an attribute's record keeps its name's size in a byte");

void AppendNameChar(std::u16string* name, char16_t c) {
  if (name->size() <= kNameLimit) name->push_back(static_cast<char16_t>(AsciiLower(c)));
}

// Elements whose content is raw text up to their own end tag; nothing inside is markup.
constexpr std::array<std::u16string_view, 6> kRawTextElements = {
    u"style", u"textarea", u"xmp", u"iframe", u"noembed", u"noframes"};

// The states of the HTML reading, named after those of a browser's tokenizer, in three groups;
// each group is read by one function.
enum class Html {
  // Text, comments and declarations: StepText.
  kData,
  kComment,
  kBogusComment,
  kDoctype,
  kPlainText,
  // A tag and its attributes: StepTag.
  kTagName,
  kBeforeAttributeName,
  kAttributeName,
  kAfterAttributeName,
  kBeforeAttributeValue,
  kAttributeValueDoubleQuoted,
  kAttributeValueSingleQuoted,
  kAttributeValueUnquoted,
  kSelfClosingStartTag,
  // Raw text and script data: StepRawText.
  kRawText,  // STYLE, TITLE and the like: up to the end tag in raw_end_name_
  kScriptData,
  kScriptDataEscaped,  // inside "<!--" in a script
  kScriptDataEscapedDash,
  kScriptDataEscapedDashDash,
  kScriptDataDoubleEscaped,  // inside "<!--" and a "<script>" in a script
  kScriptDataDoubleEscapedDash,
  kScriptDataDoubleEscapedDashDash,
};

// The first state of each group after the first.
constexpr Html kFirstTagState = Html::kTagName;
constexpr Html kFirstRawTextState = Html::kRawText;

constexpr bool InTag(Html state) { return state >= kFirstTagState && state < kFirstRawTextState; }

struct PendingAttribute {
  std::u16string name;
  TextRange value;
  bool has_value = false;
};

class PageScanner {
 public:
  // `strides`: step over inert text eight units at a time (false: one unit at a time, the plain
  // form that the tests compare the strides with).
  PageScanner(std::u16string_view text, ServerOpeners openers, bool strides)
      : text_(text), size_(text.size()), openers_(openers), strides_(strides) {
    // Every offset and count of the records fits in 32 bits once the text does.
    if (!FitsPageRecords(size_)) throw std::bad_alloc();
  }

  PageParts Run() && {
    while (pos_ < size_) {
      if (strides_ && SkipInert()) break;
      if (text_[pos_] == '<' && TakeServerBlock()) continue;
      if (html_ < kFirstTagState) {
        StepText();
      } else if (html_ < kFirstRawTextState) {
        StepTag();
      } else {
        StepRawText();
      }
    }
    // An element is recorded when its start tag ends, so a server-side block inside that start
    // tag (in an attribute value, say) is recorded first; put them back in the order they begin.
    // Mostly they are in order already, and then a check is all it takes.
    const auto by_start = [](const Element& a, const Element& b) { return a.start < b.start; };
    if (!std::is_sorted(parts_.elements.begin(), parts_.elements.end(), by_start)) {
      std::stable_sort(parts_.elements.begin(), parts_.elements.end(), by_start);
    }
    return std::move(parts_);
  }

 private:
  char32_t Peek(std::size_t position) const {
    return position < size_ ? char32_t{text_[position]} : kPastEnd;
  }

  // The one lookahead: does `word` (in small letters when `ignore_case`) stand at `position`?
  bool Matches(std::size_t position, std::u16string_view word, bool ignore_case = false) const {
    if (position > size_ || size_ - position < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char32_t c = text_[position + i];
      if ((ignore_case ? AsciiLower(c) : c) != word[i]) return false;
    }
    return true;
  }

  // "</name" followed by a blank, "/" or ">": the end tag that ends a raw-text element.
  bool EndTagAt(std::size_t position, std::u16string_view name) const {
    return Matches(position, u"</") && Matches(position + 2, name, true) &&
           IsTagNameEnd(Peek(position + 2 + name.size()));
  }

  // "<script" followed by a blank, "/" or ">".
  bool ScriptStartTagAt(std::size_t position) const {
    return Matches(position, u"<script", true) && IsTagNameEnd(Peek(position + 7));
  }

  void Advance(std::size_t count) { pos_ = std::min(pos_ + count, size_); }

  std::u16string_view Slice(TextRange range) const {
    return text_.substr(range.begin, range.end - range.begin);
  }

  // ---- The server-side layer ----

  // A server-side block at pos_ is read whole; the HTML state stays as it was. After a PHP halt
  // the block takes the rest of the text, so the scan ends there.
  bool TakeServerBlock() {
    // Every opener is "<%" or "<?".
    if (Peek(pos_ + 1) != '%' && Peek(pos_ + 1) != '?') return false;
    const std::optional<ServerBlock> block = ReadServerBlock(text_, pos_, openers_);
    if (!block) return false;
    if (block->kind == ServerBlockKind::kAspDirective) {
      if (!language_from_directive_) {
        if (const auto language = DirectiveLanguage(Slice(block->content))) {
          parts_.server_language = std::u16string(*language);
          language_from_directive_ = true;
        }
      }
    } else {
      Element element;
      element.kind = block->kind == ServerBlockKind::kAsp ? ElementKind::kAsp : ElementKind::kPhp;
      element.start = PageOffset(pos_);
      element.content = PageRange::Of(block->content);
      element.closed = block->closed;
      parts_.elements.push_back(element);
    }
    parts_.server_ranges.push_back(PageRange::Of(block->whole));
    pos_ = block->whole.end;
    // Server code inside a tag or declaration belongs to its text.
    const bool delimited = block->closed && !block->halts;
    if (delimited && InTag(html_)) tag_text_end_ = pos_;
    if (delimited && html_ == Html::kDoctype && recording_doctype_) {
      parts_.doctype->text.end = pos_;
    }
    return true;
  }

  // ---- Strides over inert text ----

  // The first position from pos_ on whose unit `test` marks, or the end of the text.
  template <typename Test>
  std::size_t NextMarked(Test test) const {
    return pos_ + vec::FirstMarkedWithin(text_.data() + pos_, size_ - pos_, test);
  }

  // Moves pos_ over the units that the state would pass one by one without doing anything, or
  // only adding them to a name or to the tag's text, in vector strides: every unit but "<"
  // (where a server-side block may open) and the few that the state reacts to. Answers true at
  // the end of the text.
  bool SkipInert() {
    using vec::Units;
    switch (html_) {
      case Html::kData:
      case Html::kRawText:
      case Html::kScriptData:
      case Html::kPlainText:
        pos_ = NextMarked([](Units u) { return u == '<'; });
        break;
      case Html::kComment:
        pos_ = NextMarked([](Units u) { return (u == '<') | (u == '-'); });
        break;
      case Html::kBogusComment:
        pos_ = NextMarked([](Units u) { return (u == '<') | (u == '>'); });
        break;
      case Html::kDoctype:
        // While it is recorded, every unit that is no blank moves the declaration's end.
        if (!recording_doctype_) pos_ = NextMarked([](Units u) { return (u == '<') | (u == '>'); });
        break;
      case Html::kAttributeValueDoubleQuoted:
      case Html::kAttributeValueSingleQuoted: {
        // Each unit of the value extends the tag's text.
        const std::size_t from = pos_;
        pos_ = html_ == Html::kAttributeValueDoubleQuoted
                   ? NextMarked([](Units u) { return (u == '<') | (u == '"'); })
                   : NextMarked([](Units u) { return (u == '<') | (u == '\''); });
        if (pos_ != from) tag_text_end_ = pos_;
        break;
      }
      case Html::kTagName:
        pos_ = TakeName(&tag_name_, [](Units u) { return BlankOr(u, '/', '>'); });
        break;
      case Html::kAttributeName:
        pos_ = TakeName(&attributes_.back().name,
                        [](Units u) { return BlankOr(u, '/', '>') | (u == '='); });
        break;
      case Html::kAttributeValueUnquoted: {
        const std::size_t end = NextMarked([](Units u) { return BlankOr(u, '>', '<'); });
        if (end != pos_) tag_text_end_ = end;
        pos_ = end;
        break;
      }
      default:
        break;
    }
    return pos_ >= size_;
  }

  // HTML's blanks and two more units.
  static vec::Marks BlankOr(vec::Units u, char a, char b) {
    return (u == ' ') | (u == '\t') | (u == '\n') | (u == '\f') | (u == '\r') | (u == a) | (u == b);
  }

  // The units of a tag or attribute name up to the first that `ends` marks or a "<": each is
  // appended to `name` as StepTag appends it, and extends the tag's text. Answers where they end.
  template <typename Ends>
  std::size_t TakeName(std::u16string* name, Ends ends) {
    const std::size_t end = NextMarked([ends](vec::Units u) { return ends(u) | (u == '<'); });
    if (end == pos_) return end;
    const std::size_t room = name->size() <= kNameLimit ? kNameLimit + 1 - name->size() : 0;
    const std::size_t taken = std::min(end - pos_, room);
    const std::size_t old_size = name->size();
    name->append(text_.substr(pos_, taken));
    char16_t* const added = name->data() + old_size;
    for (std::size_t k = 0; k < taken; ++k) added[k] = static_cast<char16_t>(AsciiLower(added[k]));
    tag_text_end_ = end;
    return end;
  }

  // ---- Text, comments and declarations ----

  void StepText() {
    const char16_t c = text_[pos_];
    switch (html_) {
      case Html::kData:
        if (c == '<') return OpenMarkup();
        break;
      case Html::kComment:
        // A comment ends at "-->" or "--!>".
        if (c == '-' && Matches(pos_, u"-->")) {
          html_ = Html::kData;
          return Advance(3);
        }
        if (c == '-' && Matches(pos_, u"--!>")) {
          html_ = Html::kData;
          return Advance(4);
        }
        break;
      case Html::kBogusComment:
        if (c == '>') html_ = Html::kData;
        break;
      case Html::kDoctype:
        // A declaration ends at the first ">", quoted or not.
        if (c == '>') {
          if (recording_doctype_) parts_.doctype->closed = true;
          html_ = Html::kData;
        } else if (recording_doctype_ && !IsHtmlSpace(c)) {
          parts_.doctype->text.end = pos_ + 1;
        }
        break;
      default:  // kPlainText: the rest of the page is text
        break;
    }
    ++pos_;
  }

  // A "<" in text: what follows decides whether markup starts here.
  void OpenMarkup() {
    const char32_t next = Peek(pos_ + 1);
    if (IsAsciiAlpha(next)) {
      BeginTag(pos_, false);
      html_ = Html::kTagName;
      return Advance(1);
    }
    if (next == '/') {
      const char32_t after = Peek(pos_ + 2);
      if (IsAsciiAlpha(after)) {
        BeginTag(pos_, true);
        html_ = Html::kTagName;
        return Advance(2);
      }
      if (after == '>') return Advance(3);  // "</>" is dropped
      if (after == kPastEnd) return Advance(1);
      html_ = Html::kBogusComment;
      return Advance(2);
    }
    if (next == '!') return OpenDeclaration();
    if (next == '?') {
      // "<?xml ...>" and the like; PHP's openers were taken by the server layer.
      html_ = Html::kBogusComment;
      return Advance(2);
    }
    ++pos_;
  }

  // "<!": a comment, a DOCTYPE declaration (the first one is kept), or a bogus comment.
  void OpenDeclaration() {
    if (Matches(pos_ + 2, u"--")) {
      Advance(4);
      // "<!-->" and "<!--->" are empty comments.
      if (Peek(pos_) == '>') return Advance(1);
      if (Matches(pos_, u"->")) return Advance(2);
      html_ = Html::kComment;
      return;
    }
    if (Matches(pos_ + 2, u"doctype", true)) {
      recording_doctype_ = !parts_.doctype.has_value();
      if (recording_doctype_) parts_.doctype = TagSpan{pos_, {pos_ + 1, pos_ + 9}, false};
      html_ = Html::kDoctype;
      return Advance(9);
    }
    html_ = Html::kBogusComment;
    Advance(2);
  }

  // ---- A tag and its attributes ----

  void BeginTag(std::size_t start, bool end_tag) {
    tag_start_ = start;
    end_tag_ = end_tag;
    tag_name_.clear();
    attributes_.clear();
    tag_text_end_ = start + 1;
  }

  void BeginAttribute(char16_t first) {
    attributes_.emplace_back();
    AppendNameChar(&attributes_.back().name, first);
    tag_text_end_ = pos_ + 1;
    html_ = Html::kAttributeName;
  }

  void StepTag() {
    const char16_t c = text_[pos_];
    // In every state but a quoted value, ">" completes the tag.
    const bool quoted =
        html_ == Html::kAttributeValueDoubleQuoted || html_ == Html::kAttributeValueSingleQuoted;
    if (c == '>' && !quoted) {
      if (html_ == Html::kBeforeAttributeValue) attributes_.back().has_value = true;
      if (html_ == Html::kAttributeValueUnquoted) attributes_.back().value.end = pos_;
      return EmitTag();
    }
    switch (html_) {
      case Html::kTagName:
        if (IsHtmlSpace(c)) {
          html_ = Html::kBeforeAttributeName;
        } else if (c == '/') {
          html_ = Html::kSelfClosingStartTag;
        } else {
          AppendNameChar(&tag_name_, c);
          tag_text_end_ = pos_ + 1;
        }
        break;
      case Html::kBeforeAttributeName:
      case Html::kAfterAttributeName:
        if (c == '/') {
          html_ = Html::kSelfClosingStartTag;
        } else if (c == '=' && html_ == Html::kAfterAttributeName) {
          html_ = Html::kBeforeAttributeValue;
          tag_text_end_ = pos_ + 1;
        } else if (!IsHtmlSpace(c)) {
          // Any other character, "=" included before a name, starts an attribute name.
          BeginAttribute(c);
        }
        break;
      case Html::kAttributeName:
        if (IsHtmlSpace(c)) {
          html_ = Html::kAfterAttributeName;
        } else if (c == '/') {
          html_ = Html::kSelfClosingStartTag;
        } else if (c == '=') {
          html_ = Html::kBeforeAttributeValue;
          tag_text_end_ = pos_ + 1;
        } else {
          AppendNameChar(&attributes_.back().name, c);
          tag_text_end_ = pos_ + 1;
        }
        break;
      case Html::kBeforeAttributeValue:
        return StepBeforeAttributeValue(c);
      case Html::kAttributeValueDoubleQuoted:
      case Html::kAttributeValueSingleQuoted:
        // A quoted value may hold ">", blanks and the other quote.
        if (c == (html_ == Html::kAttributeValueDoubleQuoted ? u'"' : u'\'')) {
          attributes_.back().value.end = pos_;
          html_ = Html::kBeforeAttributeName;
        }
        tag_text_end_ = pos_ + 1;
        break;
      case Html::kAttributeValueUnquoted:
        if (IsHtmlSpace(c)) {
          attributes_.back().value.end = pos_;
          html_ = Html::kBeforeAttributeName;
        } else {
          tag_text_end_ = pos_ + 1;
        }
        break;
      default:  // kSelfClosingStartTag: a "/" not followed by ">" is passed over
        html_ = Html::kBeforeAttributeName;
        return;
    }
    ++pos_;
  }

  void StepBeforeAttributeValue(char16_t c) {
    attributes_.back().has_value = true;
    if (c == '"' || c == '\'') {
      attributes_.back().value = {pos_ + 1, pos_ + 1};
      html_ = c == '"' ? Html::kAttributeValueDoubleQuoted : Html::kAttributeValueSingleQuoted;
      tag_text_end_ = pos_ + 1;
    } else if (!IsHtmlSpace(c)) {
      // An unquoted value starts with this character, read again in its own state.
      attributes_.back().value = {pos_, pos_};
      html_ = Html::kAttributeValueUnquoted;
      return;
    }
    ++pos_;
  }

  // The ">" of a tag: the tag is complete, and its name decides how the text after it is read.
  void EmitTag() {
    Advance(1);
    html_ = Html::kData;
    if (end_tag_) return;
    const std::u16string_view name = tag_name_;
    if (name == u"script" || name == u"title") return OpenRawElement(name);
    if (name == u"meta") {
      parts_.metas.push_back(TagSpan{tag_start_, {tag_start_ + 1, tag_text_end_}, true});
      return;
    }
    if (name == u"plaintext") {
      html_ = Html::kPlainText;
      return;
    }
    for (const std::u16string_view raw : kRawTextElements) {
      if (name == raw) {
        raw_end_name_ = raw;
        html_ = Html::kRawText;
        return;
      }
    }
  }

  // A SCRIPT or TITLE start tag: the element whose content the hooks see begins.
  void OpenRawElement(std::u16string_view name) {
    const bool script = name == u"script";
    Element element;
    element.kind = script ? ElementKind::kScript : ElementKind::kTitle;
    element.start = PageOffset(tag_start_);
    element.tag = PageRange::Of({tag_start_ + 1, tag_text_end_});
    element.content = PageRange::Of({pos_, size_});
    KeepAttributes(&element);
    pending_element_ = parts_.elements.size();
    parts_.elements.push_back(element);
    raw_end_name_ = script ? u"script" : u"title";
    html_ = script ? Html::kScriptData : Html::kRawText;
  }

  // The attributes of the start tag, in the page's store. The start tags of a page mostly repeat
  // the attributes of the element before (every SCRIPT of a classic ASP page, say): such a tag
  // shares that element's entries instead of a copy of them.
  void KeepAttributes(Element* element) {
    values_.resize(attributes_.size());
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
      // The values as a browser reads them: character references decoded.
      values_[i] = DecodeAttributeValue(Slice(attributes_[i].value));
    }
    if (!SameAsLastAttributes()) {
      last_first_attribute_ = PageOffset(parts_.attributes.size());
      last_attribute_count_ = PageOffset(attributes_.size());
      for (std::size_t i = 0; i < attributes_.size(); ++i) {
        AttributeEntry entry;
        entry.begin = PageOffset(parts_.attribute_texts.size());
        entry.name_size = static_cast<uint8_t>(attributes_[i].name.size());
        entry.value_size = PageOffset(values_[i].size());
        entry.has_value = attributes_[i].has_value;
        parts_.attribute_texts += attributes_[i].name;
        parts_.attribute_texts += values_[i];
        parts_.attributes.push_back(entry);
      }
    }
    element->first_attribute = last_first_attribute_;
    element->attribute_count = last_attribute_count_;
  }

  // Whether the start tag's attributes, values decoded in values_, are those kept last.
  bool SameAsLastAttributes() const {
    if (attributes_.size() != last_attribute_count_) return false;
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
      const Attribute kept = parts_.AttributeAt(last_first_attribute_ + i);
      if (kept.name != attributes_[i].name || kept.value != values_[i] ||
          kept.has_value != attributes_[i].has_value) {
        return false;
      }
    }
    return true;
  }

  // ---- Raw text and script data ----

  // The end tag of a raw-text element or script at pos_: the element's content ends here, and
  // the end tag is read like any other.
  void CloseRawElement() {
    if (pending_element_) {
      Element& element = parts_.elements[*pending_element_];
      element.content.end = PageOffset(pos_);
      element.closed = true;
      pending_element_.reset();
    }
    BeginTag(pos_, true);
    html_ = Html::kBeforeAttributeName;
    Advance(2 + raw_end_name_.size());
  }

  void StepRawText() {
    const char16_t c = text_[pos_];
    switch (html_) {
      case Html::kRawText:
        if (c == '<' && EndTagAt(pos_, raw_end_name_)) return CloseRawElement();
        break;
      case Html::kScriptData:
        if (c == '<') {
          if (EndTagAt(pos_, u"script")) return CloseRawElement();
          if (Matches(pos_, u"<!--")) {
            html_ = Html::kScriptDataEscapedDashDash;
            return Advance(4);
          }
        }
        break;
      case Html::kScriptDataEscaped:
      case Html::kScriptDataEscapedDash:
      case Html::kScriptDataEscapedDashDash:
        // Inside "<!--" in a script, "</script" still ends the element, "-->" goes back to plain
        // script data, and "<script" starts a nested script that "</script" does not end.
        if (c == '-') {
          html_ = html_ == Html::kScriptDataEscaped ? Html::kScriptDataEscapedDash
                                                    : Html::kScriptDataEscapedDashDash;
        } else if (c == '<') {
          if (EndTagAt(pos_, u"script")) return CloseRawElement();
          if (ScriptStartTagAt(pos_)) {
            html_ = Html::kScriptDataDoubleEscaped;
            return Advance(7);
          }
          html_ = Html::kScriptDataEscaped;
        } else if (c == '>' && html_ == Html::kScriptDataEscapedDashDash) {
          html_ = Html::kScriptData;
        } else {
          html_ = Html::kScriptDataEscaped;
        }
        break;
      default:
        return StepDoubleEscaped(c);
    }
    ++pos_;
  }

  // Inside the nested script of an escaped one: "</script" only goes back to the escaped state.
  void StepDoubleEscaped(char16_t c) {
    if (c == '-') {
      html_ = html_ == Html::kScriptDataDoubleEscaped ? Html::kScriptDataDoubleEscapedDash
                                                      : Html::kScriptDataDoubleEscapedDashDash;
    } else if (c == '<') {
      if (EndTagAt(pos_, u"script")) {
        html_ = Html::kScriptDataEscaped;
        return Advance(8);
      }
      html_ = Html::kScriptDataDoubleEscaped;
    } else if (c == '>' && html_ == Html::kScriptDataDoubleEscapedDashDash) {
      html_ = Html::kScriptData;
    } else {
      html_ = Html::kScriptDataDoubleEscaped;
    }
    ++pos_;
  }

  const std::u16string_view text_;
  const std::size_t size_;
  const ServerOpeners openers_;
  const bool strides_;
  std::size_t pos_ = 0;
  Html html_ = Html::kData;
  PageParts parts_;

  // The tag being read.
  std::size_t tag_start_ = 0;
  std::size_t tag_text_end_ = 0;
  bool end_tag_ = false;
  std::u16string tag_name_;
  std::vector<PendingAttribute> attributes_;
  std::vector<std::u16string> values_;  // theirs, decoded
  // The entries that the last element's start tag was given.
  uint32_t last_first_attribute_ = 0;
  uint32_t last_attribute_count_ = 0;

  // The element whose content is being read, and the end tag that ends it.
  std::optional<std::size_t> pending_element_;
  std::u16string_view raw_end_name_;
  bool recording_doctype_ = false;
  bool language_from_directive_ = false;
};

}  // namespace

PageParts ScanPage(std::u16string_view text, ServerOpeners openers) {
  return PageScanner(text, openers, true).Run();
}

PageParts ScanPageUnitByUnit(std::u16string_view text, ServerOpeners openers) {
  return PageScanner(text, openers, false).Run();
}

}  // namespace kpx::host

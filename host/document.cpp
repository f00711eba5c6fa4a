#include "host/document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace kpx::host {
namespace {

// A peek past the end of the text answers this value, which no code unit has, so that every
// character test fails there.
constexpr char32_t kPastEnd = 0x110000;

constexpr bool IsAsciiAlpha(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char32_t AsciiLower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The blanks of HTML's tokenizer: tab, line feed, form feed, carriage return, space.
constexpr bool IsHtmlSpace(char32_t c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// What ends a tag name: a blank, "/" or ">".
constexpr bool IsTagNameEnd(char32_t c) { return IsHtmlSpace(c) || c == '/' || c == '>'; }

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Tag and attribute names are kept in small letters, cut one unit past the longest name that
// the reader looks for, so that a longer name never equals one of them.
constexpr std::size_t kNameLimit = 16;

void AppendNameChar(std::u16string* name, char16_t c) {
  if (name->size() <= kNameLimit) name->push_back(static_cast<char16_t>(AsciiLower(c)));
}

bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::u16string_view TrimHtmlSpace(std::u16string_view text) {
  while (!text.empty() && IsHtmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsHtmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Elements whose content is raw text up to their own end tag; nothing inside is markup.
constexpr std::array<std::u16string_view, 6> kRawTextElements = {
    u"style", u"textarea", u"xmp", u"iframe", u"noembed", u"noframes"};

// The "type" values that make a SCRIPT element JavaScript in a browser.
constexpr std::array<std::u16string_view, 17> kJavaScriptTypes = {u"application/ecmascript",
                                                                  u"application/javascript",
                                                                  u"application/x-ecmascript",
                                                                  u"application/x-javascript",
                                                                  u"text/ecmascript",
                                                                  u"text/javascript",
                                                                  u"text/javascript1.0",
                                                                  u"text/javascript1.1",
                                                                  u"text/javascript1.2",
                                                                  u"text/javascript1.3",
                                                                  u"text/javascript1.4",
                                                                  u"text/javascript1.5",
                                                                  u"text/jscript",
                                                                  u"text/livescript",
                                                                  u"text/x-ecmascript",
                                                                  u"text/x-javascript",
                                                                  u"module"};

const Attribute* FindAttribute(const Element& element, std::u16string_view name) {
  for (const Attribute& attribute : element.attributes) {
    if (attribute.name == name) return &attribute;  // the first of duplicates counts, as in HTML
  }
  return nullptr;
}

}  // namespace

// One forward pass over the text of a page. The server layer runs first at every position: while
// a server-side block is open nothing else looks at the text, and when it closes the HTML state
// machine goes on in the state it was in. Lookahead is bounded (the longest word looked for), so
// the pass is linear in the text.
class PageScanner {
 public:
  explicit PageScanner(Document* document)
      : document_(*document), text_(document->text_), size_(text_.size()) {}

  void Run() {
    while (pos_ < size_) {
      if (server_ == Server::kNone && OpenServerBlock()) continue;
      if (server_ != Server::kNone) {
        StepServer();
      } else {
        StepHtml();
      }
    }
    // Whatever is still open runs to the end of the text: pending elements were recorded with
    // that end and "closed" false, a declaration without ">" keeps what it has read.
    if (server_ != Server::kNone) {
      if (!block_element_) ReadDirective({block_content_, size_});
      document_.server_ranges_.push_back({block_start_, size_});
    }
  }

 private:
  // The state of the HTML reading, named after the states of a browser's tokenizer.
  enum class Html {
    kData,
    kComment,
    kBogusComment,
    kDoctype,
    kTagName,
    kBeforeAttributeName,
    kAttributeName,
    kAfterAttributeName,
    kBeforeAttributeValue,
    kAttributeValueDoubleQuoted,
    kAttributeValueSingleQuoted,
    kAttributeValueUnquoted,
    kSelfClosingStartTag,
    kRawText,  // STYLE, TITLE and the like: up to the end tag in raw_end_name_
    kScriptData,
    kScriptDataEscaped,  // inside "<!--" in a script
    kScriptDataEscapedDash,
    kScriptDataEscapedDashDash,
    kScriptDataDoubleEscaped,  // inside "<!--" and a "<script>" in a script
    kScriptDataDoubleEscapedDash,
    kScriptDataDoubleEscapedDashDash,
    kPlainText,
  };

  // The state of the server layer.
  enum class Server {
    kNone,
    kAsp,
    kPhpCode,
    kPhpSingleQuote,
    kPhpDoubleQuote,
    kPhpBacktick,
    kPhpLineComment,
    kPhpBlockComment,
  };

  struct PendingAttribute {
    std::u16string name;
    TextRange value;
    bool has_value = false;
  };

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

  // ---- Server layer ----

  // Opens a server-side block at pos_: "<%" (a "<%@" directive when "@" follows, blanks
  // allowed), "<?=", or "<?php" followed by a blank or the end of the text.
  bool OpenServerBlock() {
    if (text_[pos_] != '<') return false;
    std::size_t opener = 0;
    if (Matches(pos_, u"<%")) {
      server_ = Server::kAsp;
      opener = 2;
      std::size_t after = pos_ + 2;
      while (IsHtmlSpace(Peek(after))) ++after;
      asp_directive_ = Peek(after) == '@';
    } else if (Matches(pos_, u"<?=")) {
      server_ = Server::kPhpCode;
      opener = 3;
    } else if (Matches(pos_, u"<?php", true) &&
               (pos_ + 5 == size_ || IsHtmlSpace(Peek(pos_ + 5)))) {
      server_ = Server::kPhpCode;
      opener = 5;
    } else {
      return false;
    }
    block_start_ = pos_;
    block_content_ = pos_ + opener;
    block_element_.reset();
    if (server_ != Server::kAsp || !asp_directive_) {
      Element block;
      block.kind = server_ == Server::kAsp ? ElementKind::kAsp : ElementKind::kPhp;
      block.start = block_start_;
      block.content = {block_content_, size_};
      block_element_ = document_.elements_.size();
      document_.elements_.push_back(std::move(block));
    }
    Advance(opener);
    return true;
  }

  // Closes the open block: its content ends at pos_, its closing delimiter is `closer` long.
  void CloseServerBlock(std::size_t closer) {
    const std::size_t content_end = pos_;
    Advance(closer);
    if (block_element_) {
      Element& block = document_.elements_[*block_element_];
      block.content.end = content_end;
      block.closed = true;
    } else {
      ReadDirective({block_content_, content_end});
    }
    document_.server_ranges_.push_back({block_start_, pos_});
    server_ = Server::kNone;
    // Server code inside a tag or declaration belongs to its text.
    if (InTag()) tag_text_end_ = pos_;
    if (html_ == Html::kDoctype && recording_doctype_) document_.doctype_->text.end = pos_;
  }

  void StepServer() {
    const char16_t c = text_[pos_];
    switch (server_) {
      case Server::kNone:
        return;
      case Server::kAsp:
        // Classic ASP ends a block at the first "%>", inside a string literal too.
        if (c == '%' && Peek(pos_ + 1) == '>') return CloseServerBlock(2);
        ++pos_;
        return;
      case Server::kPhpCode:
        switch (c) {
          case '?':
            if (Peek(pos_ + 1) == '>') return CloseServerBlock(2);
            break;
          case '\'':
            server_ = Server::kPhpSingleQuote;
            break;
          case '"':
            server_ = Server::kPhpDoubleQuote;
            break;
          case '`':
            server_ = Server::kPhpBacktick;
            break;
          case '#':
            server_ = Server::kPhpLineComment;
            break;
          case '/':
            if (Peek(pos_ + 1) == '/') {
              server_ = Server::kPhpLineComment;
              return Advance(2);
            }
            if (Peek(pos_ + 1) == '*') {
              server_ = Server::kPhpBlockComment;
              return Advance(2);
            }
            break;
          default:
            break;
        }
        ++pos_;
        return;
      case Server::kPhpSingleQuote:
      case Server::kPhpDoubleQuote:
      case Server::kPhpBacktick: {
        // A string: "?>" inside it does not end the block; a backslash steps over the next
        // character.
        const char16_t quote = server_ == Server::kPhpSingleQuote   ? u'\''
                               : server_ == Server::kPhpDoubleQuote ? u'"'
                                                                    : u'`';
        if (c == '\\') return Advance(2);
        if (c == quote) server_ = Server::kPhpCode;
        ++pos_;
        return;
      }
      case Server::kPhpLineComment:
        // A line comment ends at the line end, or with the block at "?>".
        if (c == '?' && Peek(pos_ + 1) == '>') return CloseServerBlock(2);
        if (c == '\n' || c == '\r') server_ = Server::kPhpCode;
        ++pos_;
        return;
      case Server::kPhpBlockComment:
        if (c == '*' && Peek(pos_ + 1) == '/') {
          server_ = Server::kPhpCode;
          return Advance(2);
        }
        ++pos_;
        return;
    }
  }

  // Reads the Language attribute of a "<%@ ... %>" directive; the first one found counts.
  void ReadDirective(TextRange range) {
    enum class Directive { kBeforeName, kName, kAfterName, kBeforeValue, kQuotedValue, kValue };
    Directive state = Directive::kBeforeName;
    TextRange name, value;
    char16_t quote = 0;
    const auto take_value = [&](std::size_t end) {
      value.end = end;
      if (!language_from_directive_ && value.size() > 0 &&
          SameIgnoringAsciiCase(document_.Slice(name), u"language")) {
        document_.server_language_ = document_.Slice(value);
        language_from_directive_ = true;
      }
      state = Directive::kBeforeName;
    };
    for (std::size_t p = range.begin; p < range.end; ++p) {
      const char16_t c = text_[p];
      switch (state) {
        case Directive::kBeforeName:
          if (!IsHtmlSpace(c) && c != '@' && c != '=') {
            name = {p, p + 1};
            state = Directive::kName;
          }
          break;
        case Directive::kName:
          if (c == '=') {
            state = Directive::kBeforeValue;
          } else if (IsHtmlSpace(c)) {
            state = Directive::kAfterName;
          } else {
            name.end = p + 1;
          }
          break;
        case Directive::kAfterName:
          if (c == '=') {
            state = Directive::kBeforeValue;
          } else if (!IsHtmlSpace(c)) {
            name = {p, p + 1};
            state = Directive::kName;
          }
          break;
        case Directive::kBeforeValue:
          if (c == '"' || c == '\'') {
            quote = c;
            value = {p + 1, p + 1};
            state = Directive::kQuotedValue;
          } else if (!IsHtmlSpace(c)) {
            value = {p, p};
            state = Directive::kValue;
          }
          break;
        case Directive::kQuotedValue:
          if (c == quote) take_value(p);
          break;
        case Directive::kValue:
          if (IsHtmlSpace(c)) take_value(p);
          break;
      }
    }
    if (state == Directive::kValue || state == Directive::kQuotedValue) take_value(range.end);
  }

  // ---- HTML layer ----

  bool InTag() const {
    switch (html_) {
      case Html::kTagName:
      case Html::kBeforeAttributeName:
      case Html::kAttributeName:
      case Html::kAfterAttributeName:
      case Html::kBeforeAttributeValue:
      case Html::kAttributeValueDoubleQuoted:
      case Html::kAttributeValueSingleQuoted:
      case Html::kAttributeValueUnquoted:
      case Html::kSelfClosingStartTag:
        return true;
      default:
        return false;
    }
  }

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
    if (next == '!') {
      if (Matches(pos_ + 2, u"--")) {
        Advance(4);
        // "<!-->" and "<!--->" are empty comments.
        if (Peek(pos_) == '>') return Advance(1);
        if (Matches(pos_, u"->")) return Advance(2);
        html_ = Html::kComment;
        return;
      }
      if (Matches(pos_ + 2, u"doctype", true)) {
        recording_doctype_ = !document_.doctype_.has_value();
        if (recording_doctype_) document_.doctype_ = TagSpan{pos_, {pos_ + 1, pos_ + 9}, false};
        html_ = Html::kDoctype;
        return Advance(9);
      }
      html_ = Html::kBogusComment;
      return Advance(2);
    }
    if (next == '?') {
      // "<?xml ...>" and the like; PHP's openers were taken by the server layer.
      html_ = Html::kBogusComment;
      return Advance(2);
    }
    ++pos_;
  }

  // The ">" of a tag: the tag is complete, and its name decides how the text after it is read.
  void EmitTag() {
    Advance(1);
    html_ = Html::kData;
    if (end_tag_) return;
    const std::u16string_view name = tag_name_;
    if (name == u"script" || name == u"title") {
      Element element;
      element.kind = name == u"script" ? ElementKind::kScript : ElementKind::kTitle;
      element.start = tag_start_;
      element.tag = {tag_start_ + 1, tag_text_end_};
      element.content = {pos_, size_};
      for (const PendingAttribute& attribute : attributes_) {
        element.attributes.push_back({attribute.name,
                                      std::u16string(document_.Slice(attribute.value)),
                                      attribute.has_value});
      }
      pending_element_ = document_.elements_.size();
      document_.elements_.push_back(std::move(element));
      raw_end_name_ = name == u"script" ? u"script" : u"title";
      html_ = name == u"script" ? Html::kScriptData : Html::kRawText;
      return;
    }
    if (name == u"meta") {
      document_.metas_.push_back(TagSpan{tag_start_, {tag_start_ + 1, tag_text_end_}, true});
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

  // The end tag of a raw-text element or script at pos_: the element's content ends here, and
  // the end tag is read like any other.
  void CloseRawElement() {
    if (pending_element_) {
      Element& element = document_.elements_[*pending_element_];
      element.content.end = pos_;
      element.closed = true;
      pending_element_.reset();
    }
    BeginTag(pos_, true);
    html_ = Html::kBeforeAttributeName;
    Advance(2 + raw_end_name_.size());
  }

  void StepHtml() {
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
          if (recording_doctype_) document_.doctype_->closed = true;
          html_ = Html::kData;
        } else if (recording_doctype_ && !IsHtmlSpace(c)) {
          document_.doctype_->text.end = pos_ + 1;
        }
        break;

      case Html::kTagName:
        if (IsHtmlSpace(c)) {
          html_ = Html::kBeforeAttributeName;
        } else if (c == '/') {
          html_ = Html::kSelfClosingStartTag;
        } else if (c == '>') {
          return EmitTag();
        } else {
          AppendNameChar(&tag_name_, c);
          tag_text_end_ = pos_ + 1;
        }
        break;

      case Html::kBeforeAttributeName:
        if (c == '/') {
          html_ = Html::kSelfClosingStartTag;
        } else if (c == '>') {
          return EmitTag();
        } else if (!IsHtmlSpace(c)) {
          // Any other character, "=" included, starts an attribute name.
          BeginAttribute(c);
          html_ = Html::kAttributeName;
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
        } else if (c == '>') {
          return EmitTag();
        } else {
          AppendNameChar(&attributes_.back().name, c);
          tag_text_end_ = pos_ + 1;
        }
        break;

      case Html::kAfterAttributeName:
        if (c == '/') {
          html_ = Html::kSelfClosingStartTag;
        } else if (c == '=') {
          html_ = Html::kBeforeAttributeValue;
          tag_text_end_ = pos_ + 1;
        } else if (c == '>') {
          return EmitTag();
        } else if (!IsHtmlSpace(c)) {
          BeginAttribute(c);
          html_ = Html::kAttributeName;
        }
        break;

      case Html::kBeforeAttributeValue:
        attributes_.back().has_value = true;
        if (c == '"' || c == '\'') {
          attributes_.back().value = {pos_ + 1, pos_ + 1};
          html_ = c == '"' ? Html::kAttributeValueDoubleQuoted : Html::kAttributeValueSingleQuoted;
          tag_text_end_ = pos_ + 1;
        } else if (c == '>') {
          return EmitTag();
        } else if (!IsHtmlSpace(c)) {
          // An unquoted value starts with this character.
          attributes_.back().value = {pos_, pos_};
          html_ = Html::kAttributeValueUnquoted;
          return;
        }
        break;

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
        } else if (c == '>') {
          attributes_.back().value.end = pos_;
          return EmitTag();
        } else {
          tag_text_end_ = pos_ + 1;
        }
        break;

      case Html::kSelfClosingStartTag:
        if (c == '>') return EmitTag();
        // A "/" not followed by ">" is passed over.
        html_ = Html::kBeforeAttributeName;
        return;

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

      case Html::kScriptDataDoubleEscaped:
      case Html::kScriptDataDoubleEscapedDash:
      case Html::kScriptDataDoubleEscapedDashDash:
        // Inside the nested script: "</script" only goes back to the escaped state.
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
        break;

      case Html::kPlainText:
        break;
    }
    ++pos_;
  }

  Document& document_;
  const std::u16string& text_;
  const std::size_t size_;
  std::size_t pos_ = 0;

  Html html_ = Html::kData;
  Server server_ = Server::kNone;

  // The tag being read.
  std::size_t tag_start_ = 0;
  std::size_t tag_text_end_ = 0;
  bool end_tag_ = false;
  std::u16string tag_name_;
  std::vector<PendingAttribute> attributes_;

  // The element whose content is being read, and the end tag that ends it.
  std::optional<std::size_t> pending_element_;
  std::u16string_view raw_end_name_;
  bool recording_doctype_ = false;

  // The server-side block being read.
  std::size_t block_start_ = 0;
  std::size_t block_content_ = 0;
  std::optional<std::size_t> block_element_;
  bool asp_directive_ = false;
  bool language_from_directive_ = false;
};

Document Document::Read(std::string_view bytes, SourceKind kind) {
  return Read(DecodeCompact(bytes), kind);
}

Document Document::Read(CompactText decoded, SourceKind kind) {
  Document document;
  document.encoding_ = decoded.encoding;
  document.text_ = std::move(decoded.text);
  document.short_units_ = std::move(decoded.short_units);
  document.input_size_ = decoded.input_size;
  document.IndexPositions();

  const auto whole_file = [&document](ElementKind element_kind, std::u16string language) {
    Element block;
    block.kind = element_kind;
    block.content = {0, document.text_.size()};
    block.closed = true;
    block.file_language = std::move(language);
    document.elements_.push_back(std::move(block));
  };
  switch (kind) {
    case SourceKind::kPage:
      PageScanner(&document).Run();
      break;
    case SourceKind::kJavaScript:
      whole_file(ElementKind::kScript, u"JavaScript");
      break;
    case SourceKind::kVBScript:
      whole_file(ElementKind::kScript, u"VBScript");
      break;
    case SourceKind::kPhp: {
      PageScanner(&document).Run();
      const bool has_php =
          std::any_of(document.elements_.begin(), document.elements_.end(),
                      [](const Element& element) { return element.kind == ElementKind::kPhp; });
      if (!has_php) {
        document.elements_.clear();
        whole_file(ElementKind::kPhp, u"PHP");
      }
      break;
    }
  }
  // An element is recorded when its start tag ends, so a server-side block inside that start
  // tag (in an attribute value, say) is recorded first; put them back in the order they begin.
  std::stable_sort(document.elements_.begin(), document.elements_.end(),
                   [](const Element& a, const Element& b) { return a.start < b.start; });
  return document;
}

std::u16string_view Document::Slice(TextRange range) const {
  const std::size_t begin = std::min(range.begin, text_.size());
  const std::size_t end = std::clamp(range.end, begin, text_.size());
  return std::u16string_view(text_).substr(begin, end - begin);
}

namespace {

// The first of sorted ranges that do not overlap (so that their ends are sorted too) to end
// after `position`.
std::vector<TextRange>::const_iterator FirstRangeEndingAfter(const std::vector<TextRange>& ranges,
                                                             std::size_t position) {
  return std::upper_bound(ranges.begin(), ranges.end(), position,
                          [](std::size_t p, const TextRange& range) { return p < range.end; });
}

}  // namespace

// A line begins after a line feed, and after a carriage return that no line feed follows. The
// second unit of a surrogate pair adds no column: the pair is one character.
void Document::Advance(std::size_t from, std::size_t to, Cursor* cursor) const {
  Cursor at = *cursor;
  auto short_unit =
      std::lower_bound(short_units_.cbegin(), short_units_.cend(), from,
                       [](const ShortUnit& unit, std::size_t p) { return unit.position < p; });
  for (std::size_t position = from; position < to; ++position) {
    const char16_t unit = text_[position];
    if (short_unit != short_units_.cend() && short_unit->position == position) {
      at.byte += short_unit->bytes;
      ++short_unit;
    } else {
      at.byte += UnitInputSize(encoding_, unit);
    }
    if (unit == 0) ++at.nuls;
    const bool line_end =
        unit == '\n' ||
        (unit == '\r' && (position + 1 == text_.size() || text_[position + 1] != '\n'));
    if (line_end) {
      ++at.line;
      at.column = 1;
    } else if (!(IsLowSurrogate(unit) && position > 0 && IsHighSurrogate(text_[position - 1]))) {
      ++at.column;
    }
  }
  *cursor = at;
}

// Most runs of text are ASCII without carriage returns or NULs. There every unit is one column
// and one ASCII unit's width of input, and only line feeds begin lines, so counting them and
// finding the last one moves the cursor: two passes that compile to a few wide instructions per
// unit, where Advance takes a branch or two.
bool Document::AdvanceOverAsciiLines(std::size_t from, std::size_t to, Cursor* cursor) const {
  const char16_t* const units = text_.data();
  // Counters as wide as the units, which a block of kCheckpointSpan units cannot overflow, so
  // that the counting works on many units at once.
  static_assert(kCheckpointSpan <= UINT16_MAX);
  uint16_t others = 0;
  uint16_t line_feeds = 0;
  for (std::size_t position = from; position < to; ++position) {
    const char16_t unit = units[position];
    others += (unit >= 0x80) | (unit == '\r') | (unit == 0);
    line_feeds += unit == '\n';
  }
  if (others != 0) return false;
  cursor->byte += (to - from) * UnitInputSize(encoding_, u'a');
  if (line_feeds == 0) {
    cursor->column += to - from;
    return true;
  }
  cursor->line += line_feeds;
  std::size_t line_start = to;
  while (units[line_start - 1] != '\n') --line_start;
  cursor->column = to - line_start + 1;
  return true;
}

void Document::IndexPositions() {
  const std::size_t size = text_.size();
  checkpoints_.reserve(size / kCheckpointSpan + 1);
  Cursor cursor;
  cursor.byte = ByteOrderMarkSize(encoding_);
  for (std::size_t block = 0; block <= size; block += kCheckpointSpan) {
    checkpoints_.push_back(cursor);
    const std::size_t end = std::min(block + kCheckpointSpan, size);
    if (!AdvanceOverAsciiLines(block, end, &cursor)) Advance(block, end, &cursor);
  }
}

Document::Cursor Document::CursorAt(std::size_t position) const {
  position = std::min(position, text_.size());
  const std::size_t from = position / kCheckpointSpan * kCheckpointSpan;
  Cursor cursor = checkpoints_[from / kCheckpointSpan];
  if (!AdvanceOverAsciiLines(from, position, &cursor)) Advance(from, position, &cursor);
  return cursor;
}

std::size_t Document::ByteOffset(std::size_t position) const {
  // The end of the text is the end of the input, also after an odd last byte of UTF-16.
  if (position >= text_.size()) return input_size_;
  return CursorAt(position).byte;
}

LineColumn Document::LineColumnOf(std::size_t position) const {
  const Cursor cursor = CursorAt(position);
  return {cursor.line, cursor.column};
}

bool Document::HasNulIn(TextRange range) const {
  return CursorAt(range.end).nuls != CursorAt(range.begin).nuls;
}

bool Document::HasServerCodeIn(TextRange range) const {
  const auto first = FirstRangeEndingAfter(server_ranges_, range.begin);
  return first != server_ranges_.end() && first->begin < range.end;
}

std::u16string Document::HookContent(const Element& element) const {
  std::u16string content(Slice(element.content));
  if (element.kind == ElementKind::kScript || element.kind == ElementKind::kTitle) {
    auto range = FirstRangeEndingAfter(server_ranges_, element.content.begin);
    for (; range != server_ranges_.end() && range->begin < element.content.end; ++range) {
      const std::size_t begin = std::max(range->begin, element.content.begin);
      const std::size_t end = std::min(range->end, element.content.end);
      for (std::size_t p = begin; p < end; ++p) {
        char16_t& unit = content[p - element.content.begin];
        if (unit != '\r' && unit != '\n') unit = ' ';
      }
    }
  }
  std::replace(content.begin(), content.end(), u'\0', u'\uFFFD');
  return content;
}

Document::HookText Document::HookContentText(const Element& element) const {
  HookText hook_text;
  const std::u16string_view content = Slice(element.content);
  hook_text.size_ = content.size();
  const bool blanked =
      (element.kind == ElementKind::kScript || element.kind == ElementKind::kTitle) &&
      HasServerCodeIn(element.content);
  if (element.content.end >= text_.size() && !blanked && !HasNulIn(element.content)) {
    hook_text.borrowed_ = content.data();
  } else {
    hook_text.copy_ = HookContent(element);
  }
  return hook_text;
}

namespace {

std::u16string TagTextFromPage(const Document& document, const Element& element, bool as_written) {
  switch (element.kind) {
    case ElementKind::kAsp: {
      std::u16string language = document.server_language();
      std::erase(language, u'"');
      return u"_ASP language=\"" + language + u"\"";
    }
    case ElementKind::kPhp:
      return u"_PHP";
    case ElementKind::kTitle:
      return std::u16string(document.Slice(element.tag));
    case ElementKind::kScript:
      break;
  }
  if (!element.file_language.empty()) {
    return u"SCRIPT language=\"" + element.file_language + u"\"";
  }
  std::u16string tag(document.Slice(element.tag));
  if (as_written || FindAttribute(element, u"language") != nullptr) return tag;

  std::u16string language;
  const Attribute* type = FindAttribute(element, u"type");
  const Attribute* runat = FindAttribute(element, u"runat");
  const std::u16string_view type_value = type ? TrimHtmlSpace(type->value) : u"";
  if (runat && SameIgnoringAsciiCase(TrimHtmlSpace(runat->value), u"server") && !type) {
    language = document.server_language();
    std::erase(language, u'"');
  } else if (type_value.empty()) {
    language = u"JavaScript";
  } else if (SameIgnoringAsciiCase(type_value, u"text/vbscript")) {
    language = u"VBScript";
  } else {
    for (const std::u16string_view javascript : kJavaScriptTypes) {
      if (SameIgnoringAsciiCase(type_value, javascript)) language = u"JavaScript";
    }
  }
  if (language.empty()) return tag;  // a data block or an unknown language: as written
  return tag + u" language=\"" + language + u"\"";
}

}  // namespace

std::u16string PresentedTagText(const Document& document, const Element& element, bool as_written) {
  // A NUL from the page would end the hook's text early; as in the content, it becomes U+FFFD.
  std::u16string tag = TagTextFromPage(document, element, as_written);
  std::replace(tag.begin(), tag.end(), u'\0', u'\uFFFD');
  return tag;
}

std::string_view PresentedTagName(ElementKind kind) {
  switch (kind) {
    case ElementKind::kScript:
      return "SCRIPT";
    case ElementKind::kTitle:
      return "TITLE";
    case ElementKind::kAsp:
      return "_ASP";
    case ElementKind::kPhp:
      return "_PHP";
  }
  return "";
}

}  // namespace kpx::host

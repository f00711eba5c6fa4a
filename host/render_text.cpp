// The text format: one line per block, item, problem or field, each placed as FILE:LINE:COL.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/page_render.h"

namespace kpx::host {
namespace {

// The longest that a line or a column number can be written.
constexpr std::size_t kNumberDigits = 20;

char* Put(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

// Writes "FILE:LINE:COL" at `out`, which has room for the name and 2 + 2 * kNumberDigits more.
char* PutWhere(std::string_view name, LineColumn at, char* out) {
  out = Put(out, name);
  *out++ = ':';
  out = std::to_chars(out, out + kNumberDigits, at.line).ptr;
  *out++ = ':';
  return std::to_chars(out, out + kNumberDigits, at.column).ptr;
}

// Appends a line of at most `most` bytes in place: the outline of a big page has a line per
// item, which is written straight into the text's buffer, numbers and all, with no temporary
// strings and one size check a line.
template <typename WriteLine>
void AppendLine(std::size_t most, std::string* text, WriteLine write_line) {
  const std::size_t start = text->size();
  text->resize(start + most);
  char* const begin = text->data();
  text->resize(static_cast<std::size_t>(write_line(begin + start) - begin));
}

// A piece of the streamed outline: lines are written in place into bytes that stay sized, the
// text being the first size() of them, so that a line takes one comparison for its room instead
// of growing a string (which writes zeros into the room first) and cutting it back.
class Piece {
 public:
  explicit Piece(std::size_t capacity) : bytes_(capacity, '\0') {}

  std::string_view text() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

  // A line of at most `most` bytes, which `write_line` writes at the pointer it is given and
  // returns the end of.
  template <typename WriteLine>
  void Append(std::size_t most, WriteLine write_line) {
    if (bytes_.size() - size_ < most) bytes_.resize(std::max(2 * bytes_.size(), size_ + most));
    char* const begin = bytes_.data();
    size_ = static_cast<std::size_t>(write_line(begin + size_) - begin);
  }

 private:
  std::string bytes_;
  std::size_t size_ = 0;
};

template <typename WriteLine>
void AppendLine(std::size_t most, Piece* piece, WriteLine write_line) {
  piece->Append(most, write_line);
}

// Appends "FILE:LINE:COL".
void AppendWhere(std::string_view name, LineColumn at, std::string* text) {
  AppendLine(name.size() + 2 + 2 * kNumberDigits, text,
             [&](char* out) { return PutWhere(name, at, out); });
}

// "FILE:L:C: KIND LANGUAGE"
template <typename Text>
void AppendBlockLine(std::string_view name, LineColumn at, const Block& block, Text* text) {
  const std::size_t most =
      name.size() + 2 + 2 * kNumberDigits + 4 + block.tag_name.size() + block.language.size();
  AppendLine(most, text, [&](char* out) {
    out = Put(PutWhere(name, at, out), ": ");
    out = Put(out, block.tag_name);
    if (!block.language.empty()) {
      *out++ = ' ';
      out = Put(out, block.language);
    }
    *out++ = '\n';
    return out;
  });
}

// "  FILE:L:C: LABEL [LANGUAGE]"
template <typename Text>
void AppendItemLine(std::string_view name, LineColumn at, const OutlineItem& item, Text* text) {
  const std::size_t most =
      name.size() + 2 + 2 * kNumberDigits + 8 + item.label.size() + item.language.size();
  AppendLine(most, text, [&](char* out) {
    out = PutWhere(name, at, Put(out, "  "));
    out = Put(Put(out, ": "), item.label);
    out = Put(Put(out, " ["), item.language);
    return Put(out, "]\n");
  });
}

std::string NoBlocksLine(const PageResult& result) { return result.name + ": no script blocks\n"; }

// The text outline of a page written as the hooks report it, in pieces of about kPiece bytes.
class TextOutlineStream : public OutlineStream {
 public:
  TextOutlineStream(ColumnUnit unit, TextWriter write)
      : unit_(unit), write_(std::move(write)), text_(kPiece + kPiece / 4) {}

  void OnBlock(const PageResult& page, Block&& block) override {
    blocks_ = true;
    AppendBlockLine(page.name, Place(page, block.start), block, &text_);
    WriteFullPiece();
  }
  void OnItem(const PageResult& page, OutlineItem&& item) override {
    AppendItemLine(page.name, Place(page, item.range.begin), item, &text_);
    WriteFullPiece();
  }
  bool Finish(const PageResult& page) override {
    if (!blocks_) {
      const std::string line = NoBlocksLine(page);
      text_.Append(line.size(), [&](char* out) { return Put(out, line); });
    }
    Write();
    placed_ = nullptr;
    cursor_.reset();
    return written_;
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;

  // Blocks and their items come in text order, mostly: each line is placed by walking on from
  // the line before.
  LineColumn Place(const PageResult& page, std::size_t position) {
    if (placed_ != &page.document) {
      placed_ = &page.document;
      cursor_.emplace(page.document.Cursor());
    }
    return cursor_->LineColumnOf(position, unit_);
  }

  void WriteFullPiece() {
    if (text_.size() >= kPiece) Write();
  }
  void Write() {
    if (written_ && text_.size() != 0) written_ = write_(text_.text());
    text_.clear();
  }

  ColumnUnit unit_;
  TextWriter write_;
  Piece text_;
  bool blocks_ = false;
  bool written_ = true;
  const Document* placed_ = nullptr;  // the document that cursor_ walks
  std::optional<PositionCursor> cursor_;
};

class TextRenderer : public PageRenderer {
 public:
  TextRenderer(PageCommand command, const RenderOptions& options)
      : command_(command), options_(options) {}

  std::string Page(const PageResult& result) override {
    switch (command_) {
      case PageCommand::kOutline:
        return Outline(result);
      case PageCommand::kCheck:
        return Check(result);
      case PageCommand::kDoctype:
        return Doctype(result);
      case PageCommand::kMeta:
        return Metas(result);
    }
    return "";
  }
  std::string Finish() override { return ""; }

  std::unique_ptr<OutlineStream> StreamOutline(const TextWriter& write) override {
    if (command_ != PageCommand::kOutline) return nullptr;
    return std::make_unique<TextOutlineStream>(options_.unit, write);
  }

 private:
  std::string Where(const PageResult& result, std::size_t position) const {
    std::string text;
    AppendWhere(result.name, result.document.LineColumnOf(position, options_.unit), &text);
    return text;
  }

  // At least the size of Outline's text: line and column numbers are no longer than the largest
  // that the page can have, and a line's room for numbers of any length (AppendLine) takes at
  // most 2 * kNumberDigits more.
  std::size_t OutlineSizeBound(const PageResult& result) const {
    const Document& document = result.document;
    const std::size_t units = document.text().size();
    const std::size_t largest = std::max(units, document.ByteOffset(units)) + 1;
    const std::size_t where = result.name.size() + 2 + 2 * std::to_string(largest).size();
    std::size_t size = 2 * kNumberDigits;
    for (const Block& block : result.blocks) {
      size += where + 4 + block.tag_name.size() + block.language.size();
      for (const OutlineItem& item : block.items) {
        size += where + 8 + item.label.size() + item.language.size();
      }
    }
    return size;
  }

  // "FILE:L:C: KIND LANGUAGE", and under it "  FILE:L:C: LABEL [LANGUAGE]" per item.
  std::string Outline(const PageResult& result) const {
    if (result.blocks.empty()) return NoBlocksLine(result);
    std::string text;
    // Reserved once, the text is never copied to a bigger buffer while the page is held; the
    // pages of the reserve that the lines do not reach are never touched.
    text.reserve(OutlineSizeBound(result));
    PositionCursor cursor = result.document.Cursor();
    for (const Block& block : result.blocks) {
      AppendBlockLine(result.name, cursor.LineColumnOf(block.start, options_.unit), block, &text);
      for (const OutlineItem& item : block.items) {
        AppendItemLine(result.name, cursor.LineColumnOf(item.range.begin, options_.unit), item,
                       &text);
      }
    }
    return text;
  }

  // "FILE:L:C: warning: MESSAGE [RULE]", as compilers write their warnings and the flag that
  // controls them.
  std::string Check(const PageResult& result) const {
    std::string text;
    for (const Problem& problem : result.problems) {
      text += Where(result, problem.range.begin) + ": " +
              std::string(SeverityName(problem.severity)) + ": " + problem.message + " [" +
              problem.rule + "]\n";
    }
    return text;
  }

  std::string Doctype(const PageResult& result) const {
    if (!result.doctype) return "";
    std::string text = Where(result, result.doctype->start) + ": DOCTYPE\n";
    for (std::size_t i = 0; i < kDoctypeFieldNames.size(); ++i) {
      text += "  " + std::string(kDoctypeFieldNames[i]) + ": " + result.doctype->values[i] + "\n";
    }
    return text;
  }

  // "FILE:L:C: META TEXT" per tag.
  std::string Metas(const PageResult& result) const {
    std::string text;
    for (const MetaTag& meta : result.metas) {
      text += Where(result, meta.start) + ": META " + meta.text + "\n";
    }
    return text;
  }

  PageCommand command_;
  RenderOptions options_;
};

}  // namespace

std::unique_ptr<PageRenderer> MakeTextRenderer(PageCommand command, const RenderOptions& options) {
  return std::make_unique<TextRenderer>(command, options);
}

}  // namespace kpx::host

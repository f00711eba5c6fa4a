// The text format: one line per block, item, problem or field, each placed as FILE:LINE:COL.
#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "host/page_render.h"

namespace kpx::host {
namespace {

// Appends "FILE:LINE:COL" in place: the outline of a big page has a line per item, and
// building each line from temporary strings would cost several allocations a line.
void AppendWhere(const PageResult& result, std::size_t position, ColumnUnit unit,
                 std::string* text) {
  const LineColumn at = result.document.LineColumnOf(position, unit);
  char digits[24];
  text->append(result.name);
  text->push_back(':');
  text->append(digits, std::to_chars(digits, digits + sizeof digits, at.line).ptr);
  text->push_back(':');
  text->append(digits, std::to_chars(digits, digits + sizeof digits, at.column).ptr);
}

// "FILE:L:C: KIND LANGUAGE"
void AppendBlockLine(const PageResult& result, const Block& block, ColumnUnit unit,
                     std::string* text) {
  AppendWhere(result, block.start, unit, text);
  *text += ": ";
  *text += block.tag_name;
  if (!block.language.empty()) {
    text->push_back(' ');
    *text += block.language;
  }
  text->push_back('\n');
}

// "  FILE:L:C: LABEL [LANGUAGE]"
void AppendItemLine(const PageResult& result, const OutlineItem& item, ColumnUnit unit,
                    std::string* text) {
  *text += "  ";
  AppendWhere(result, item.range.begin, unit, text);
  *text += ": ";
  *text += item.label;
  *text += " [";
  *text += item.language;
  *text += "]\n";
}

std::string NoBlocksLine(const PageResult& result) { return result.name + ": no script blocks\n"; }

// The text outline of a page written as the hooks report it, in pieces of about kPiece bytes.
class TextOutlineStream : public OutlineStream {
 public:
  TextOutlineStream(ColumnUnit unit, TextWriter write) : unit_(unit), write_(std::move(write)) {
    text_.reserve(kPiece + kPiece / 4);
  }

  void OnBlock(const PageResult& page, Block&& block) override {
    blocks_ = true;
    AppendBlockLine(page, block, unit_, &text_);
    WriteFullPiece();
  }
  void OnItem(const PageResult& page, OutlineItem&& item) override {
    AppendItemLine(page, item, unit_, &text_);
    WriteFullPiece();
  }
  bool Finish(const PageResult& page) override {
    if (!blocks_) text_ = NoBlocksLine(page);
    Write();
    return written_;
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;

  void WriteFullPiece() {
    if (text_.size() >= kPiece) Write();
  }
  void Write() {
    if (written_ && !text_.empty()) written_ = write_(text_);
    text_.clear();
  }

  ColumnUnit unit_;
  TextWriter write_;
  std::string text_;
  bool blocks_ = false;
  bool written_ = true;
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
    AppendWhere(result, position, options_.unit, &text);
    return text;
  }

  // At least the size of Outline's text: line and column numbers are no longer than the largest
  // that the page can have.
  std::size_t OutlineSizeBound(const PageResult& result) const {
    const Document& document = result.document;
    const std::size_t units = document.text().size();
    const std::size_t largest = std::max(units, document.ByteOffset(units)) + 1;
    const std::size_t where = result.name.size() + 2 + 2 * std::to_string(largest).size();
    std::size_t size = 0;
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
    for (const Block& block : result.blocks) {
      AppendBlockLine(result, block, options_.unit, &text);
      for (const OutlineItem& item : block.items) {
        AppendItemLine(result, item, options_.unit, &text);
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

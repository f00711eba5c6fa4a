// The text format: one line per block, item, problem or field, each placed as FILE:LINE:COL.
#include <algorithm>
#include <charconv>
#include <string>

#include "host/page_render.h"

namespace kpx::host {
namespace {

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

 private:
  std::string Where(const PageResult& result, std::size_t position) const {
    std::string text;
    AppendWhere(result, position, &text);
    return text;
  }

  // Appends "FILE:LINE:COL" in place: the outline of a big page has a line per item, and
  // building each line from temporary strings would cost several allocations a line.
  void AppendWhere(const PageResult& result, std::size_t position, std::string* text) const {
    const LineColumn at = result.document.LineColumnOf(position, options_.unit);
    text->append(result.name);
    text->push_back(':');
    AppendNumber(at.line, text);
    text->push_back(':');
    AppendNumber(at.column, text);
  }

  static void AppendNumber(std::size_t number, std::string* text) {
    char digits[24];
    text->append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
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
    if (result.blocks.empty()) return result.name + ": no script blocks\n";
    std::string text;
    // Reserved once, the text is never copied to a bigger buffer while the page is held; the
    // pages of the reserve that the lines do not reach are never touched.
    text.reserve(OutlineSizeBound(result));
    for (const Block& block : result.blocks) {
      AppendWhere(result, block.start, &text);
      text += ": ";
      text += block.tag_name;
      if (!block.language.empty()) {
        text.push_back(' ');
        text += block.language;
      }
      text.push_back('\n');
      for (const OutlineItem& item : block.items) {
        text += "  ";
        AppendWhere(result, item.range.begin, &text);
        text += ": ";
        text += item.label;
        text += " [";
        text += item.language;
        text += "]\n";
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

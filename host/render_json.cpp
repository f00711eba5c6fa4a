// The JSON formats. json: one document, {"column_unit":...,"files":[...]} for outline and
// doctype, {"column_unit":...,"problems":[...]} for check, written when the last page is done.
// jsonl: the same records one per line as each page is done (a file for outline, doctype and
// meta, a problem for check), each with its "column_unit". meta without --edit gives
// {"file","metas":[{"line",...,"tag"}]} per file.
//
// Every placed record has "line" and "column" where it starts and "end_line" and "end_column"
// just past its end, in the column unit named; outline items keep "start" and "end" as the hook
// reported them (16-bit units of the block's content), and blocks place their "content".
#include <nlohmann/json.hpp>
#include <string>

#include "host/page_render.h"

namespace kpx::host {
namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& json, int indent) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

class JsonRenderer : public PageRenderer {
 public:
  JsonRenderer(PageCommand command, const RenderOptions& options, bool lines)
      : command_(command), options_(options), lines_(lines) {}

  std::string Page(const PageResult& result) override {
    Json records = Json::array();
    switch (command_) {
      case PageCommand::kOutline:
        records.push_back(Outline(result));
        break;
      case PageCommand::kCheck:
        records = Check(result);
        break;
      case PageCommand::kDoctype:
        if (result.doctype) records.push_back(Doctype(result));
        break;
      case PageCommand::kMeta:
        records.push_back(Metas(result));
        break;
    }
    if (!lines_) {
      for (Json& record : records) entries_.push_back(std::move(record));
      return "";
    }
    std::string text;
    for (Json& record : records) {
      record["column_unit"] = ColumnUnitName(options_.unit);
      text += Dump(record, -1) + "\n";
    }
    return text;
  }

  std::string Finish() override {
    if (lines_) return "";
    Json document = Json::object();
    document["column_unit"] = ColumnUnitName(options_.unit);
    document[command_ == PageCommand::kCheck ? "problems" : "files"] = std::move(entries_);
    entries_ = Json::array();
    return Dump(document, 2) + "\n";
  }

 private:
  // "line", "column", "end_line", "end_column" of a range.
  void PlaceRange(const PageResult& result, TextRange range, Json* entry) const {
    const SourceRange place = Place(result.document, range, options_.unit);
    (*entry)["line"] = place.start.line;
    (*entry)["column"] = place.start.column;
    (*entry)["end_line"] = place.end.line;
    (*entry)["end_column"] = place.end.column;
  }

  Json Block(const PageResult& result, const kpx::host::Block& block) const {
    Json entry = Json::object();
    entry["kind"] = block.tag_name;
    entry["language"] = block.language;
    const LineColumn at = result.document.LineColumnOf(block.start, options_.unit);
    entry["line"] = at.line;
    entry["column"] = at.column;
    Json content = Json::object();
    PlaceRange(result, block.content, &content);
    entry["content"] = std::move(content);
    Json items = Json::array();
    for (const OutlineItem& item : block.items) {
      Json item_entry = Json::object();
      item_entry["label"] = item.label;
      item_entry["language"] = item.language;
      PlaceRange(result, item.range, &item_entry);
      item_entry["start"] = item.hook_start;
      item_entry["end"] = item.hook_end;
      items.push_back(std::move(item_entry));
    }
    entry["items"] = std::move(items);
    return entry;
  }

  Json Outline(const PageResult& result) const {
    Json blocks = Json::array();
    for (const kpx::host::Block& block : result.blocks) blocks.push_back(Block(result, block));
    Json file = Json::object();
    file["file"] = FileNameUtf8(result.name);
    file["encoding"] = EncodingName(result.document.encoding());
    file["blocks"] = std::move(blocks);
    return file;
  }

  Json Check(const PageResult& result) const {
    Json problems = Json::array();
    for (const Problem& problem : result.problems) {
      Json entry = Json::object();
      entry["file"] = FileNameUtf8(result.name);
      PlaceRange(result, problem.range, &entry);
      entry["rule"] = problem.rule;
      entry["severity"] = SeverityName(problem.severity);
      entry["message"] = problem.message;
      entry["kind"] = problem.kind;
      problems.push_back(std::move(entry));
    }
    return problems;
  }

  Json Doctype(const PageResult& result) const {
    Json entry = Json::object();
    entry["file"] = FileNameUtf8(result.name);
    PlaceRange(result, result.doctype->range, &entry);
    for (std::size_t i = 0; i < kDoctypeFieldNames.size(); ++i) {
      entry[std::string(kDoctypeFieldNames[i])] = result.doctype->values[i];
    }
    return entry;
  }

  // {"file", "metas":[{"line", ..., "tag"}]}: the range of each tag's text.
  Json Metas(const PageResult& result) const {
    Json metas = Json::array();
    for (const MetaTag& meta : result.metas) {
      Json entry = Json::object();
      PlaceRange(result, meta.range, &entry);
      entry["tag"] = meta.text;
      metas.push_back(std::move(entry));
    }
    Json file = Json::object();
    file["file"] = FileNameUtf8(result.name);
    file["metas"] = std::move(metas);
    return file;
  }

  PageCommand command_;
  RenderOptions options_;
  bool lines_;
  Json entries_ = Json::array();
};

}  // namespace

std::unique_ptr<PageRenderer> MakeJsonRenderer(PageCommand command, const RenderOptions& options,
                                               bool lines) {
  return std::make_unique<JsonRenderer>(command, options, lines);
}

}  // namespace kpx::host

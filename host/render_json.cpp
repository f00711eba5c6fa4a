// The JSON format: one document, {"files":[...]} for outline and doctype, {"problems":[...]}
// for check, written when the last page is done.
#include <nlohmann/json.hpp>
#include <string>

#include "host/page_render.h"

namespace kpx::host {
namespace {

using Json = nlohmann::ordered_json;

class JsonRenderer : public PageRenderer {
 public:
  JsonRenderer(PageCommand command, const RenderOptions& options)
      : command_(command), options_(options) {}

  std::string Page(const PageResult& result) override {
    switch (command_) {
      case PageCommand::kOutline:
        entries_.push_back(Outline(result));
        break;
      case PageCommand::kCheck:
        for (Json& problem : Check(result)) entries_.push_back(std::move(problem));
        break;
      case PageCommand::kDoctype:
        if (result.doctype) entries_.push_back(Doctype(result));
        break;
    }
    return "";
  }

  std::string Finish() override {
    Json document = Json::object();
    document[command_ == PageCommand::kCheck ? "problems" : "files"] = std::move(entries_);
    entries_ = Json::array();
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  }

 private:
  void PlaceAt(const PageResult& result, std::size_t position, Json* entry) const {
    const LineColumn at = result.document.LineColumnOf(position, options_.unit);
    (*entry)["line"] = at.line;
    (*entry)["column"] = at.column;
  }

  Json Outline(const PageResult& result) const {
    Json blocks = Json::array();
    for (const Block& block : result.blocks) {
      Json entry = Json::object();
      entry["kind"] = block.tag_name;
      entry["language"] = block.language;
      PlaceAt(result, block.start, &entry);
      Json items = Json::array();
      for (const OutlineItem& item : block.items) {
        Json item_entry = Json::object();
        item_entry["label"] = item.label;
        item_entry["language"] = item.language;
        PlaceAt(result, item.range.begin, &item_entry);
        item_entry["start"] = item.hook_start;
        item_entry["end"] = item.hook_end;
        items.push_back(std::move(item_entry));
      }
      entry["items"] = std::move(items);
      blocks.push_back(std::move(entry));
    }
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
      PlaceAt(result, problem.range.begin, &entry);
      entry["message"] = problem.message;
      entry["kind"] = problem.kind;
      problems.push_back(std::move(entry));
    }
    return problems;
  }

  Json Doctype(const PageResult& result) const {
    Json entry = Json::object();
    entry["file"] = FileNameUtf8(result.name);
    for (std::size_t i = 0; i < kDoctypeFieldNames.size(); ++i) {
      entry[std::string(kDoctypeFieldNames[i])] = result.doctype->values[i];
    }
    return entry;
  }

  PageCommand command_;
  RenderOptions options_;
  Json entries_ = Json::array();
};

}  // namespace

std::unique_ptr<PageRenderer> MakeJsonRenderer(PageCommand command, const RenderOptions& options) {
  return std::make_unique<JsonRenderer>(command, options);
}

}  // namespace kpx::host

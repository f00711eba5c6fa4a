// SARIF 2.1.0: one log with one run, written when the last page is done. The tool's driver is
// kpxhost with its version and the rules that the results use; each result names its page by a
// URI relative to the base id SRCROOT (the current folder, given in originalUriBaseIds) or, for a
// page named by an absolute path, by its file URI. Regions count
// columns in the unit chosen, which the run's columnKind names (SARIF knows characters and UTF-16
// units, not bytes). check gives one result per problem; outline one informational result per
// item.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "host/page_render.h"

namespace kpx::host {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kBaseId[] = "SRCROOT";

// Percent-encodes every byte of a path that may not stand as it is in a URI path.
std::string UriPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~' || byte == '/' || byte == ':';
    if (plain) {
      uri.push_back(c);
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

std::string FileUri(const std::filesystem::path& absolute) {
  const std::string generic = FileNameUtf8(absolute.generic_string());
  return std::string("file://") + (generic.starts_with('/') ? "" : "/") + UriPath(generic);
}

// The artifact location of a page: relative to SRCROOT, or absolute.
Json ArtifactLocation(const std::string& name) {
  const std::filesystem::path path(name);
  Json location = Json::object();
  if (path.is_absolute()) {
    location["uri"] = FileUri(path);
    return location;
  }
  std::string relative = FileNameUtf8(path.generic_string());
  while (relative.starts_with("./")) relative.erase(0, 2);
  // A relative path whose first segment holds ":" would read as a URI scheme.
  std::string uri = UriPath(relative);
  const std::size_t colon = uri.find(':');
  if (colon != std::string::npos && uri.find('/') > colon) uri = "./" + uri;
  location["uri"] = uri;
  location["uriBaseId"] = kBaseId;
  return location;
}

std::string RuleDescription(std::string_view rule) {
  if (rule == "title-lt") return "A \"<\" inside the content of a TITLE element.";
  if (rule == "title-gt") return "A \">\" inside the content of a TITLE element.";
  if (rule == kOutlineItemRule) return "A function or procedure of a script block.";
  return "A problem that a check hook reported.";
}

class SarifRenderer : public PageRenderer {
 public:
  SarifRenderer(PageCommand command, const RenderOptions& options)
      : command_(command), options_(options) {}

  std::string Page(const PageResult& result) override {
    if (command_ == PageCommand::kCheck) {
      for (const Problem& problem : result.problems) {
        results_.push_back(Result(result, problem.rule, std::string(SeverityName(problem.severity)),
                                  problem.message, problem.range));
      }
    } else if (command_ == PageCommand::kOutline) {
      for (const Block& block : result.blocks) {
        for (const OutlineItem& item : block.items) {
          Json entry = Result(result, std::string(kOutlineItemRule), "none",
                              item.label + " [" + item.language + "]", item.range);
          entry["kind"] = "informational";
          results_.push_back(std::move(entry));
        }
      }
    }
    return "";
  }

  std::string Finish() override {
    Json driver = Json::object();
    driver["name"] = "kpxhost";
    driver["version"] = options_.tool_version;
    driver["rules"] = std::move(rules_);
    Json run = Json::object();
    run["tool"]["driver"] = std::move(driver);
    Json base = Json::object();
    base["uri"] = FileUri(options_.base_folder) + "/";
    run["originalUriBaseIds"][kBaseId] = std::move(base);
    run["columnKind"] =
        options_.unit == ColumnUnit::kUtf16 ? "utf16CodeUnits" : "unicodeCodePoints";
    run["results"] = std::move(results_);
    Json log = Json::object();
    log["$schema"] = "https://json.schemastore.org/sarif-2.1.0.json";
    log["version"] = "2.1.0";
    log["runs"] = Json::array({std::move(run)});
    return log.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  }

 private:
  // The index of a rule in the driver's rules, added on first use.
  std::size_t RuleIndex(const std::string& rule) {
    const auto [found, added] = rule_indexes_.emplace(rule, rules_.size());
    if (added) {
      Json descriptor = Json::object();
      descriptor["id"] = rule;
      descriptor["shortDescription"]["text"] = RuleDescription(rule);
      rules_.push_back(std::move(descriptor));
    }
    return found->second;
  }

  Json Result(const PageResult& result, const std::string& rule, const std::string& level,
              const std::string& message, TextRange range) {
    const SourceRange place = Place(result.document, range, options_.unit);
    Json region = Json::object();
    region["startLine"] = place.start.line;
    region["startColumn"] = place.start.column;
    region["endLine"] = place.end.line;
    region["endColumn"] = place.end.column;
    Json physical = Json::object();
    physical["artifactLocation"] = ArtifactLocation(result.name);
    physical["region"] = std::move(region);
    Json entry = Json::object();
    entry["ruleId"] = rule;
    entry["ruleIndex"] = RuleIndex(rule);
    entry["level"] = level;
    entry["message"]["text"] = message;
    entry["locations"] = Json::array({Json{{"physicalLocation", std::move(physical)}}});
    return entry;
  }

  PageCommand command_;
  RenderOptions options_;
  Json results_ = Json::array();
  Json rules_ = Json::array();
  std::map<std::string, std::size_t> rule_indexes_;
};

}  // namespace

std::unique_ptr<PageRenderer> MakeSarifRenderer(PageCommand command, const RenderOptions& options) {
  return std::make_unique<SarifRenderer>(command, options);
}

}  // namespace kpx::host

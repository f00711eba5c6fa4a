// GitHub workflow commands, one per line, which a workflow's log turns into annotations on the
// files of the pull request:
//   ::warning file=F,line=L,col=C,endColumn=E,title=RULE::MESSAGE
// endLine is added when a range ends on a later line. Outline items are ::notice lines titled
// outline-item. The command's values escape "%", CR and LF, and the properties also ":" and ","
// as the workflow commands define.
#include <string>

#include "host/page_render.h"

namespace kpx::host {
namespace {

std::string Escape(std::string_view text, bool property) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '%':
        escaped += "%25";
        break;
      case '\r':
        escaped += "%0D";
        break;
      case '\n':
        escaped += "%0A";
        break;
      case ':':
        escaped += property ? "%3A" : ":";
        break;
      case ',':
        escaped += property ? "%2C" : ",";
        break;
      default:
        escaped.push_back(c);
    }
  }
  return escaped;
}

class GithubRenderer : public PageRenderer {
 public:
  GithubRenderer(PageCommand command, const RenderOptions& options)
      : command_(command), options_(options) {}

  std::string Page(const PageResult& result) override {
    std::string text;
    if (command_ == PageCommand::kCheck) {
      for (const Problem& problem : result.problems) {
        text += Command(result, std::string(SeverityName(problem.severity)), problem.range,
                        problem.rule, problem.message);
      }
    } else if (command_ == PageCommand::kOutline) {
      for (const Block& block : result.blocks) {
        for (const OutlineItem& item : block.items) {
          text += Command(result, "notice", item.range, kOutlineItemRule,
                          item.label + " [" + item.language + "]");
        }
      }
    }
    return text;
  }
  std::string Finish() override { return ""; }

 private:
  std::string Command(const PageResult& result, const std::string& level, TextRange range,
                      std::string_view title, const std::string& message) const {
    const SourceRange place = Place(result.document, range, options_.unit);
    std::string line = "::" + level + " file=" + Escape(FileNameUtf8(result.name), true) +
                       ",line=" + std::to_string(place.start.line);
    if (place.end.line != place.start.line) line += ",endLine=" + std::to_string(place.end.line);
    line += ",col=" + std::to_string(place.start.column) +
            ",endColumn=" + std::to_string(place.end.column) + ",title=" + Escape(title, true) +
            "::" + Escape(message, false) + "\n";
    return line;
  }

  PageCommand command_;
  RenderOptions options_;
};

}  // namespace

std::unique_ptr<PageRenderer> MakeGithubRenderer(PageCommand command,
                                                 const RenderOptions& options) {
  return std::make_unique<GithubRenderer>(command, options);
}

}  // namespace kpx::host

#include "host/commands.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "common/platform.h"
#include "host/bench.h"
#include "host/json_text.h"
#include "host/plugin_host.h"

namespace kpx::host {
namespace {

using Answer = nlohmann::ordered_json;

void Write(std::ostream& stream, const std::string& text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.flush();
}

std::string FailureLine(const LoadFailure& failure) {
  return failure.path + ": error: " + failure.reason + "\n";
}

// One registration as a line of the listing: the entry point and its texts.
std::string RegistrationLine(const RecordedRegistration& r) {
  std::string line = "  " + std::string(EntryName(r.entry));
  switch (r.entry) {
    case HostEntry::kRegisterInclusion:
      line += " " + r.kind + " " + r.tag;
      break;
    case HostEntry::kRegisterValidatePlugin:
      line += " " + r.tag + " " + r.attribute;
      break;
    case HostEntry::kRegisterParseAssemblePlugins:
      line += " " + r.tag;
      break;
    case HostEntry::kRegisterEditPlugin:
    case HostEntry::kRegisterTypeEditPlugin:
    case HostEntry::kRegisterTypeValidatePlugin:
      break;
  }
  return line + "\n";
}

std::string TextListing(const PluginSet& set) {
  std::string text;
  for (const auto& plugin : set.plugins) {
    text += plugin->path() + "\n";
    if (plugin->registrations().empty()) text += "  (no registrations)\n";
    for (const RecordedRegistration& r : plugin->registrations()) text += RegistrationLine(r);
  }
  return text;
}

std::string JsonListing(const PluginSet& set) {
  Answer plugins = Answer::array();
  for (const auto& plugin : set.plugins) {
    // The registrations in the form of the bench's "registrations" answer.
    Answer entry = Answer::object();
    entry["file"] = BytesToJsonText(plugin->path());
    entry["registrations"] =
        Answer::parse(AnswerRequest(*plugin, R"({"op":"registrations"})"))["registrations"];
    plugins.push_back(std::move(entry));
  }
  Answer failures = Answer::array();
  for (const LoadFailure& failure : set.failures) {
    Answer entry = Answer::object();
    entry["file"] = BytesToJsonText(failure.path);
    entry["error"] = BytesToJsonText(failure.reason);
    failures.push_back(std::move(entry));
  }
  Answer listing = Answer::object();
  listing["version"] = KPX_VERSION;
  listing["plugins"] = std::move(plugins);
  listing["errors"] = std::move(failures);
  return listing.dump(-1, ' ', true) + "\n";
}

}  // namespace

int RunPluginsCommand(const PluginsOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> paths = platform::ExpandWildcards(options.paths);
  if (paths.empty()) {
    paths.push_back(options.folder.empty() ? DefaultPluginFolder() : options.folder);
  }
  const PluginSet set = LoadPlugins(paths);
  std::string errors;
  for (const LoadFailure& failure : set.failures) errors += FailureLine(failure);
  Write(err, errors);
  Write(out, options.json ? JsonListing(set) : TextListing(set));
  return set.failures.empty() ? kExitOk : kExitLoadFailure;
}

int RunCallCommand(const CallOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  const std::string folder = options.folder.empty() ? DefaultPluginFolder() : options.folder;
  const std::string path = ResolvePluginPath(options.plugin, folder);
  std::string error;
  const std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(path, &error);
  if (!plugin) {
    Write(err, FailureLine({path, error}));
    return kExitLoadFailure;
  }
  return RunBench(*plugin, in, out);
}

}  // namespace kpx::host

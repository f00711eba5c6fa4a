/*
 * Runs the two host commands on streams given by the caller. RunPluginsCommand settles the paths,
 * loads the plug-ins into one PluginSet and renders that set as text or JSON, after the failures
 * have gone to the error stream. RunCallCommand loads a single plug-in and leaves the rest, exit
 * status included, to RunBench. Texts are converted to UTF-8 on their way into a line or a JSON
 * value.
 */
#include "host/commands.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "common/platform_host.h"
#include "host/bench.h"
#include "host/encoding.h"
#include "host/json_text.h"
#include "host/plugin_host.h"

namespace kpx::host {
namespace {

using Answer = nlohmann::ordered_json;

// Writes by length, so a NUL inside the text does not end it, and flushes so that a reader at the
// other end of a pipe sees it at once.
void Write(std::ostream& stream, const std::string& text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.flush();
}

// Every line of the output is UTF-8. File names are UTF-8 already (platform.h); a system message
// may come in the code page, and the plug-ins' 8-bit texts always do.
std::string Utf8Text(const std::string& text) { return Utf16ToUtf8(ArgumentToUtf16(text)); }
std::string AnsiToUtf8(const std::string& text) {
  return Utf16ToUtf8(platform::AnsiToUnicode(text));
}

std::string FailureLine(const LoadFailure& failure) {
  // Utf8Text leaves well-formed UTF-8 as it is and reads anything else as Windows-1252: a lone
  // byte E9 comes out as C3 A9.
  return Utf8Text(failure.path) + ": error: " + Utf8Text(failure.reason) + "\n";
}

// One registration as a line of the listing: the entry point and its texts.
std::string RegistrationLine(const RecordedRegistration& r) {
  std::string line = "  " + std::string(EntryName(r.entry));
  switch (r.entry) {
    case HostEntry::kRegisterInclusion:
      line += " " + AnsiToUtf8(r.kind) + " " + AnsiToUtf8(r.tag);
      break;
    case HostEntry::kRegisterValidatePlugin:
      line += " " + AnsiToUtf8(r.tag) + " " + AnsiToUtf8(r.attribute);
      break;
    case HostEntry::kRegisterParseAssemblePlugins:
      line += " " + AnsiToUtf8(r.tag);
      break;
    // These entries are listed by name alone.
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
    text += Utf8Text(plugin->path()) + "\n";
    if (plugin->registrations().empty()) text += "  (no registrations)\n";
    for (const RecordedRegistration& r : plugin->registrations()) text += RegistrationLine(r);
  }
  return text;
}

std::string JsonListing(const PluginSet& set) {
  // An ordered_json object keeps its keys in the order of insertion, so the assignments below fix
  // the order in the output.
  Answer plugins = Answer::array();
  for (const auto& plugin : set.plugins) {
    // The registrations in the form of the bench's "registrations" answer.
    Answer entry = Answer::object();
    entry["file"] = Utf8Text(plugin->path());
    // Asks the bench itself and takes the array out of its answer, so a change to that answer's
    // form shows up here too.
    entry["registrations"] =
        Answer::parse(AnswerRequest(*plugin, R"({"op":"registrations"})"))["registrations"];
    plugins.push_back(std::move(entry));
  }
  Answer failures = Answer::array();
  for (const LoadFailure& failure : set.failures) {
    Answer entry = Answer::object();
    entry["file"] = Utf8Text(failure.path);
    entry["error"] = Utf8Text(failure.reason);
    failures.push_back(std::move(entry));
  }
  Answer listing = Answer::object();
  listing["version"] = KPX_VERSION;
  listing["plugins"] = std::move(plugins);
  listing["errors"] = std::move(failures);
  // An indent of -1 puts everything on one line, and the last argument escapes whatever is not
  // ASCII.
  return listing.dump(-1, ' ', true) + "\n";
}

}  // namespace

int RunPluginsCommand(const PluginsOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> paths = platform::ExpandWildcards(options.paths);
  // The test comes after the expansion, so the folder is used only when no path is left.
  if (paths.empty()) {
    paths.push_back(options.folder.empty() ? DefaultPluginFolder() : options.folder);
  }
  const PluginSet set = LoadPlugins(paths);
  std::string errors;
  for (const LoadFailure& failure : set.failures) errors += FailureLine(failure);
  Write(err, errors);
  Write(out, options.json ? JsonListing(set) : TextListing(set));
  // One failure decides the status even though the plug-ins that did load have been listed.
  return set.failures.empty() ? kExitOk : kExitLoadFailure;
}

int RunCallCommand(const CallOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  const std::string folder = options.folder.empty() ? DefaultPluginFolder() : options.folder;
  const std::string path = ResolvePluginPath(options.plugin, folder);
  std::string error;
  const std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(path, &error);
  if (!plugin) {
    // Names the resolved path, not the plug-in as the user typed it.
    Write(err, FailureLine({path, error}));
    return kExitLoadFailure;
  }
  return RunBench(*plugin, in, out);
}

}  // namespace kpx::host

// kpxhost: the reference host of the .kpx plug-in modules. It loads them exactly as the editor
// does, exporting the six registration entry points from this executable, and offers the
// commands of commands.h and page_cli.h.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "common/platform_host.h"
#include "host/cli_suggest.h"
#include "host/commands.h"
#include "host/lsp/lsp_command.h"
#include "host/page_cli.h"
#include "host/plugin_folder.h"

namespace {

constexpr char kExitStatuses[] =
    "Exit status: 0 success, 2 a plug-in could not be loaded, 64 a command line that does not "
    "parse.";

// The arguments as UTF-8 texts (platform.h), behind the program name, for the parser.
std::vector<char*> ArgumentPointers(char* program, std::vector<std::string>& arguments) {
  std::vector<char*> pointers{program};
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  return pointers;
}

}  // namespace

int main(int argc, char** argv) {
  // Answers end in "\n" on every platform, and input bytes arrive unchanged.
  kpx::platform::UseBinaryStandardStreams();
  kpx::platform::WriteStandardStreamsWhole();

  CLI::App app{
      "kpxhost: loads .kpx plug-in modules as the HTML editor does, lists their registrations "
      "and calls their hooks."};
  app.footer(std::string(kpx::host::kPluginFolderHelp) + "\n" + kExitStatuses);
  // The parser would take every argument that begins with "/" on Windows for an option; file
  // names begin so on POSIX and may on Windows. Subcommands inherit the setting.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Print the help of every command");
  app.set_version_flag("--version", "kpxhost " KPX_VERSION, "Print the version and exit");

  kpx::host::PluginsOptions plugins_options;
  CLI::App* plugins = app.add_subcommand(
      "plugins",
      "Load plug-ins and list what each registered. PATH is a plug-in file or a folder whose "
      "*.kpx files are loaded; by default the folder of --plugins, or the one that holds "
      "kpxhost. A plug-in that cannot be loaded gets one line on standard error and exit "
      "status 2; the others still load.");
  plugins->add_option("PATH", plugins_options.paths, "Plug-in files or folders");
  plugins->add_option(
      "--plugins", plugins_options.folder,
      std::string("Folder to load when no PATH is given. ") + kpx::host::kPluginFolderHelp);
  plugins->add_flag("--json", plugins_options.json,
                    "Write the listing as one JSON object: {\"plugins\":[...],\"errors\":[...]}");
  plugins->footer(std::string(kpx::host::kPluginFolderHelp) + "\n" + kExitStatuses);

  kpx::host::CallOptions call_options;
  CLI::App* call = app.add_subcommand(
      "call",
      "Load one plug-in and run the JSON-lines test bench: one request per line on standard "
      "input, one JSON answer per line on standard output. Ops: registrations, tree, check, "
      "validate, parse, assemble. End of input unloads the plug-in.");
  call->add_option("PLUGIN", call_options.plugin,
                   "Plug-in file, or a bare file name looked up in the plug-in folder")
      ->required();
  call->add_option("--plugins", call_options.folder,
                   std::string("Folder in which a bare PLUGIN name is looked up. ") +
                       kpx::host::kPluginFolderHelp);
  call->footer(std::string(kpx::host::kPluginFolderHelp) + "\n" + kExitStatuses);

  kpx::host::AddPageCommands(app);
  kpx::host::lsp::AddLspCommand(app);

  std::vector<std::string> arguments = kpx::platform::CommandLineArguments(argc, argv);
  std::string program = argc > 0 ? argv[0] : "kpxhost";
  std::vector<char*> pointers = ArgumentPointers(program.data(), arguments);
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
    if (plugins->parsed()) {
      return kpx::host::RunPluginsCommand(plugins_options, std::cout, std::cerr);
    }
    if (call->parsed()) {
      return kpx::host::RunCallCommand(call_options, std::cin, std::cout, std::cerr);
    }
  } catch (const CLI::RuntimeError& e) {
    // A page command ends with its own exit status by throwing CLI::RuntimeError(status).
    return e.get_exit_code();
  } catch (const CLI::ParseError& e) {
    if (kpx::host::ReportUnknownCommand(app, argc, argv, std::cerr)) return kpx::host::kExitUsage;
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      app.exit(e);  // --help, --help-all, --version
      return kpx::host::kExitOk;
    }
    // One line in the form the page commands use: "kpxhost COMMAND: error: WHAT (see --help)".
    std::string who = "kpxhost";
    for (const CLI::App* command : app.get_subcommands()) who += " " + command->get_name();
    std::cerr << who << ": error: " << e.what() << " (see --help)\n";
    return kpx::host::kExitUsage;
  } catch (const std::bad_alloc&) {
    // Whatever ran out of memory (a huge page, a plug-in's answer) ends as an error line; what
    // was written so far stays whole, since nothing is written half.
    std::fputs("kpxhost: error: out of memory\n", stderr);
    return kpx::host::kExitLoadFailure;
  }
  // A page command ran from its own callback.
  return kpx::host::kExitOk;
}

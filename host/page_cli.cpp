#include "host/page_cli.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/platform.h"
#include "host/page_commands.h"
#include "host/plugin_folder.h"
#include "host/plugin_host.h"

namespace kpx::host {
namespace {

constexpr char kFooter[] =
    "PHP blocks are read as PHP 8.2 reads them, with short_open_tag off as PHP ships it: "
    "\"<?php\" and a blank, or \"<?=\", opens a block, \"<?\" alone does not; strings, heredocs, "
    "nowdocs, comments and #[attributes] hide a \"?>\"; nothing after __halt_compiler(); is "
    "read. A .php file has no ASP <% %> blocks.\n\n"
    "Exit status: 0 success, 1 problems found (check), 2 an error: an unreadable file, an "
    "unknown option, no such declaration or META tag, a text that Windows-1252 cannot hold, a "
    "plug-in that could not be loaded.";

constexpr char kAsWrittenHelp[] =
    "Hand SCRIPT tags to the plug-ins exactly as written. By default a SCRIPT tag without a "
    "\"language\" attribute gets the language that the page uses: JavaScript when \"type\" is "
    "missing or a JavaScript type, VBScript for \"text/vbscript\", the ASP page language for a "
    "server-side script";

using CommandBody = int (*)(const PageOptions&, const PluginSet&, std::ostream&, std::ostream&);

// What the command line gives a page command: its options and the flags that map onto them.
struct CommandLine {
  PageOptions options;
  bool json = false;
};

// The options that every page command takes. Unknown options are collected, so that the
// command can answer them with its own error line and status.
CLI::App* AddPageCommand(CLI::App& app, const std::string& name, const std::string& description,
                         const std::shared_ptr<CommandLine>& line) {
  CLI::App* command = app.add_subcommand(name, description);
  PageOptions* options = &line->options;
  command
      ->add_option("FILE", options->files,
                   "Pages to read (.js, .vbs and .php files are "
                   "read as one script block when they hold no page)")
      ->required();
  command->add_option("--plugins", options->plugins,
                      std::string("Folder whose *.kpx plug-ins are loaded. ") + kPluginFolderHelp);
  command->add_flag("--json", line->json, "Write the result as one JSON document");
  command->add_flag("--verbose", options->verbose,
                    "Say on standard error how each file was read (its encoding)");
  command->footer(kFooter);
  command->allow_extras();
  return command;
}

// Runs a command unless the command line held an option that it does not know.
void Dispatch(CLI::App* command, const std::shared_ptr<CommandLine>& line, CommandBody body) {
  std::vector<std::string> extras = command->remaining();
  // "--" ends the options; the parser keeps the marker itself among a command's leftovers.
  std::erase(extras, "--");
  if (!extras.empty()) {
    WriteText(std::cerr, "kpxhost " + command->get_name() +
                             ": error: unknown option or argument '" + extras.front() +
                             "' (see --help)\n");
    throw CLI::RuntimeError(kExitPageError);
  }
  PageOptions& options = line->options;
  if (line->json) options.format = OutputFormat::kJson;
  // File arguments with wildcards, which no shell expanded on Windows.
  options.files = platform::ExpandWildcards(options.files);
  const std::string folder = options.plugins.empty() ? DefaultPluginFolder() : options.plugins;
  const PluginSet plugins = LoadPlugins({folder});
  const int status = body(options, plugins, std::cout, std::cerr);
  if (status != 0) throw CLI::RuntimeError(status);
}

}  // namespace

void AddPageCommands(CLI::App& app) {
  auto outline_line = std::make_shared<CommandLine>();
  CLI::App* outline = AddPageCommand(
      app, "outline",
      "Show the document tree of every script block (SCRIPT elements, classic ASP and PHP "
      "blocks) with the items that the tree hooks report, each at its line:column in the file.",
      outline_line);
  outline->add_flag("--as-written", outline_line->options.as_written, kAsWrittenHelp);
  outline->callback([outline, outline_line] { Dispatch(outline, outline_line, &RunOutline); });

  auto check_line = std::make_shared<CommandLine>();
  CLI::App* check = AddPageCommand(
      app, "check",
      "Report every problem that the check hooks find, as FILE:LINE:COL: warning: MESSAGE. "
      "Exit status 1 when there is any.",
      check_line);
  check->add_flag("--as-written", check_line->options.as_written, kAsWrittenHelp);
  check->callback([check, check_line] { Dispatch(check, check_line, &RunCheck); });

  auto doctype_line = std::make_shared<CommandLine>();
  CLI::App* doctype = AddPageCommand(
      app, "doctype",
      "Show the four fields (type, scope, dtd, uri) of the page's DOCTYPE declaration. With "
      "--set, build the declaration again from the edited fields through the assemble hook and "
      "print the page, or rewrite the file with --write.",
      doctype_line);
  doctype->add_option("--set", doctype_line->options.sets, "FIELD=VALUE: a new value for one field")
      ->type_name("FIELD=VALUE");
  doctype->add_flag("--write", doctype_line->options.write,
                    "Rewrite the file instead of printing the page (through a temporary file)");
  doctype->callback([doctype, doctype_line] { Dispatch(doctype, doctype_line, &RunDoctype); });

  auto meta_line = std::make_shared<CommandLine>();
  CLI::App* meta = AddPageCommand(
      app, "meta",
      "Edit one attribute of a META tag through the attribute hook, as the editor does when "
      "the user edits it, and print the page, or rewrite the file with --write.",
      meta_line);
  meta->add_option("--edit", meta_line->options.edit, "ATTR=VALUE: the attribute and its new value")
      ->type_name("ATTR=VALUE");
  meta->add_option("--index", meta_line->options.index,
                   "Which META tag, counted from 1 (default 1)")
      ->type_name("N");
  meta->add_flag("--write", meta_line->options.write,
                 "Rewrite the file instead of printing the page (through a temporary file)");
  meta->callback([meta, meta_line] { Dispatch(meta, meta_line, &RunMeta); });
}

}  // namespace kpx::host

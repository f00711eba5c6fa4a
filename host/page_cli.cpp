/*
 * Declares the page subcommands and runs the one that the command line chose. Each command owns a
 * CommandLine on the heap, into which CLI11 writes the values as it parses. The command's callback
 * then passes it to Dispatch, which rejects leftovers, turns the texts into enum values, loads the
 * plug-ins and calls the command's body. A status other than 0 leaves the callback as
 * CLI::RuntimeError, which main turns into the exit status.
 */
#include "host/page_cli.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/platform_host.h"
#include "host/cli_suggest.h"
#include "host/commands.h"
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
    "Exit status: 0 success, 1 problems found (check), 2 an error: an unreadable file, no such "
    "declaration or META tag, a text that Windows-1252 cannot hold, a plug-in that could not "
    "be loaded, no check hook (check), output that could not be written; 64 a command line "
    "that does not parse.";

constexpr char kAsWrittenHelp[] =
    "Hand SCRIPT tags to the plug-ins exactly as written. By default a SCRIPT tag without a "
    "\"language\" attribute gets the language that the page uses: JavaScript when \"type\" is "
    "missing or a JavaScript type, VBScript for \"text/vbscript\", the ASP page language for a "
    "server-side script";

using CommandBody = int (*)(const PageOptions&, const PluginSet&, const PageStreams&);

// What the command line gives a page command: its options and the texts that map onto them.
struct CommandLine {
  // Most options are bound straight to fields in here; the members below hold those that need
  // translating first, which Dispatch does after the parse.
  PageOptions options;
  bool json = false;
  // Stays empty when --format is not given, which FormatNamed turns into text.
  std::string format;
  std::string column_unit = "char";
};

// The options that every page command takes: the pages, the plug-ins, the output. Unknown
// options are collected, so that the command can answer them with its own error line.
CLI::App* AddPageCommand(CLI::App& app, const std::string& name, const std::string& description,
                         const std::shared_ptr<CommandLine>& line) {
  CLI::App* command = app.add_subcommand(name, description);
  // CLI11 keeps references to the bound fields and writes to them during the parse, long after
  // this function has returned. The pointer stays good only while something holds the CommandLine,
  // which is why each command's callback captures the shared_ptr.
  PageSelection* pages = &line->options.pages;
  // Not marked as required, since --files-from can name the pages instead. A command line with
  // neither gets through the parser, and CheckOptions reports it.
  command->add_option("FILE", pages->files,
                      "Pages to read, \"-\" for standard input, folders with -r (.js, .vbs and "
                      ".php files are read as one script block when they hold no page)");
  command->add_flag("-r,--recursive", pages->recursive,
                    "A folder stands for its pages, found in it and below, sorted by path");
  command
      ->add_option("--ext", pages->extensions,
                   "Extensions of the pages that -r finds, e.g. htm,asp (default: .htm .html .asp "
                   ".asa .inc .php .js .vbs)")
      ->type_name("EXT[,EXT...]");
  command
      ->add_option("--exclude", pages->excludes,
                   "Leave out what -r finds that matches: a GLOB without \"/\" matches names "
                   "of files and folders, one with \"/\" paths below the folder")
      ->type_name("GLOB");
  command
      ->add_option("--files-from", pages->files_from,
                   "Read the names of the pages from FILE, one a line (\"-\": standard input)")
      ->type_name("FILE");
  command
      ->add_option("--stdin-filename", pages->stdin_filename,
                   "The name of the page read from standard input (\"-\"), which also says "
                   "its kind")
      ->type_name("NAME");
  // Left empty when not given; Dispatch then fills in the default folder.
  command->add_option("--plugins", line->options.plugins,
                      std::string("Folder whose *.kpx plug-ins are loaded. ") + kPluginFolderHelp);
  // A flag of its own instead of a write to the format text, so the result does not depend on the
  // order of the two options: with --json and --format=text together, Dispatch picks JSON.
  command->add_flag("--json", line->json, "The same as --format=json");
  command->add_flag("--verbose", line->options.verbose,
                    "Say on standard error how each file was read (its encoding)");
  command->footer(kFooter);
  command->allow_extras();
  return command;
}

// --format and --column-unit, for the commands whose results are placed.
void AddOutputOptions(CLI::App* command, const std::shared_ptr<CommandLine>& line,
                      const std::vector<std::string>& formats) {
  // The parser refuses a name outside the list given for this command, so each command decides
  // here which formats it offers.
  command->add_option("--format", line->format, "Output format")
      ->check(CLI::IsMember(formats))
      ->type_name("FORMAT");
  command
      ->add_option("--column-unit", line->column_unit,
                   "What columns count: characters (default), UTF-16 code units (as language "
                   "servers and SARIF do) or bytes of the file (as Vim's quickfix and compilers "
                   "do in a UTF-8 file)")
      ->check(CLI::IsMember({"char", "utf16", "byte"}))
      ->type_name("UNIT");
}

// Compares with the names that OutputFormatName gives, so the spelling is not repeated here. A new
// format has to be added to this list as well, or its name would quietly select text.
OutputFormat FormatNamed(const std::string& name) {
  for (const OutputFormat format : {OutputFormat::kText, OutputFormat::kJson, OutputFormat::kJsonl,
                                    OutputFormat::kSarif, OutputFormat::kGithub}) {
    if (OutputFormatName(format) == name) return format;
  }
  return OutputFormat::kText;
}

// The parser has already limited the name to the three units, so the last line stands for "char".
ColumnUnit UnitNamed(const std::string& name) {
  if (name == "utf16") return ColumnUnit::kUtf16;
  if (name == "byte") return ColumnUnit::kByte;
  return ColumnUnit::kChar;
}

// An unknown option of a command, with the option it is nearest to.
[[noreturn]] void RejectExtra(const CLI::App* command, const std::string& extra) {
  std::string line =
      "kpxhost " + command->get_name() + ": error: unknown option or argument '" + extra + "'";
  // Only something that looks like an option gets a suggestion; a stray word is reported as it is.
  if (extra.starts_with("-")) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command->get_options()) {
      // CLI11 stores long names without their dashes, while the typed text still has them, so they
      // are put back before the two are compared. Short names are not offered.
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
    // The value is cut off so that it does not count in the comparison: "--fromat=json" is looked
    // up as "--fromat". Without "=" find gives npos and the whole text stays.
    const std::string typed = extra.substr(0, extra.find('='));
    if (const std::optional<std::string> meant = ClosestName(typed, names)) {
      line += "; did you mean '" + *meant + "'?";
    }
  }
  WriteText(std::cerr, line + " (see --help)\n");
  // The exception carries the status out through the parser to main, which returns it without
  // printing more.
  throw CLI::RuntimeError(kExitUsage);
}

// Runs a command unless the command line held an option that it does not know.
void Dispatch(CLI::App* command, const std::shared_ptr<CommandLine>& line, CommandBody body) {
  std::vector<std::string> extras = command->remaining();
  // "--" ends the options; the parser keeps the marker itself among a command's leftovers.
  std::erase(extras, "--");
  // Comes before any plug-in is loaded or page read, so a mistyped option has no other effect.
  // Only the first leftover is named.
  if (!extras.empty()) RejectExtra(command, extras.front());
  PageOptions& options = line->options;
  options.format = FormatNamed(line->json ? "json" : line->format);
  options.column_unit = UnitNamed(line->column_unit);
  // File arguments with wildcards, which no shell expanded on Windows.
  options.pages.files = platform::ExpandWildcards(options.pages.files);
  // The default is written back into the options, so the body sees the folder that was really used
  // and can name it in its messages.
  if (options.plugins.empty()) options.plugins = DefaultPluginFolder();
  // The set lives in this function, so the plug-ins stay available for the whole run of the body.
  const PluginSet plugins = LoadPlugins({options.plugins});
  const int status = body(options, plugins, {std::cin, std::cout, std::cerr});
  // A callback returns nothing, so this is how the status reaches main. Status 0 simply returns,
  // and main then ends with success.
  if (status != 0) throw CLI::RuntimeError(status);
}

// A command that runs the hooks over every page and gives their results in any format.
void AddHookCommand(CLI::App& app, const std::string& name, const std::string& description,
                    CommandBody body) {
  // Shared because this function returns before the parse starts: the copy in the callback keeps
  // the bound fields alive until the command has run.
  auto line = std::make_shared<CommandLine>();
  CLI::App* command = AddPageCommand(app, name, description, line);
  command->add_flag("--as-written", line->options.as_written, kAsWrittenHelp);
  AddOutputOptions(command, line, {"text", "json", "jsonl", "sarif", "github"});
  // The command is captured as a plain pointer, as the app owns it and outlives the callback.
  // CLI11 calls this once the options have been stored, so Dispatch finds them complete.
  command->callback([command, line, body] { Dispatch(command, line, body); });
}

// --write, for the commands that rewrite a tag of the page.
void AddWriteFlag(CLI::App* command, const std::shared_ptr<CommandLine>& line) {
  command->add_flag("--write", line->options.write,
                    "Rewrite the file instead of printing the page (through a temporary file)");
}

}  // namespace

// Only registers; nothing runs until main parses the command line. The app must outlive that
// parse, since the callbacks point to the subcommands it owns.
void AddPageCommands(CLI::App& app) {
  AddHookCommand(
      app, "outline",
      "Show the document tree of every script block (SCRIPT elements, classic ASP and PHP "
      "blocks) with the items that the tree hooks report, each at its line:column in the file.",
      &RunOutline);
  AddHookCommand(
      app, "check",
      "Report every problem that the check hooks find, as FILE:LINE:COL: warning: MESSAGE "
      "[RULE]. Exit status 1 when there is any, 2 when no loaded plug-in has a check hook.",
      &RunCheck);

  auto doctype_line = std::make_shared<CommandLine>();
  CLI::App* doctype = AddPageCommand(
      app, "doctype",
      "Show the four fields (type, scope, dtd, uri) of the page's DOCTYPE declaration. With "
      "--set, build the declaration again from the edited fields through the assemble hook and "
      "print the page, or rewrite the file with --write.",
      doctype_line);
  // The text is stored as typed; RunDoctype splits and checks it through ParseDoctypeEdits before
  // it reads a page.
  doctype->add_option("--set", doctype_line->options.sets, "FIELD=VALUE: a new value for one field")
      ->type_name("FIELD=VALUE");
  AddWriteFlag(doctype, doctype_line);
  // The formats sarif and github are left out because CheckOptions refuses them for doctype and
  // meta; the two places must agree.
  AddOutputOptions(doctype, doctype_line, {"text", "json", "jsonl"});
  doctype->callback([doctype, doctype_line] { Dispatch(doctype, doctype_line, &RunDoctype); });

  auto meta_line = std::make_shared<CommandLine>();
  CLI::App* meta = AddPageCommand(
      app, "meta",
      "Edit one attribute of a META tag through the attribute hook, as the editor does when "
      "the user edits it, and print the page, or rewrite the file with --write. Without "
      "--edit, list the META tags of each page.",
      meta_line);
  meta->add_option("--edit", meta_line->options.edit, "ATTR=VALUE: the attribute and its new value")
      ->type_name("ATTR=VALUE");
  meta->add_option("--index", meta_line->options.index,
                   "Which META tag, counted from 1 (default 1)")
      ->type_name("N");
  AddWriteFlag(meta, meta_line);
  AddOutputOptions(meta, meta_line, {"text", "json", "jsonl"});
  meta->callback([meta, meta_line] { Dispatch(meta, meta_line, &RunMeta); });
}

}  // namespace kpx::host

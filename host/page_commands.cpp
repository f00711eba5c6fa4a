#include "host/page_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/string_list.h"
#include "common/tag.h"
#include "host/document.h"
#include "host/hook_input.h"
#include "host/encoding.h"
#include "host/page_file.h"
#include "host/plugin_host.h"

namespace kpx::host {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kFooter[] =
    "Exit status: 0 success, 1 problems found (check), 2 an error: an unreadable file, an "
    "unknown option, no such declaration or META tag, a text that Windows-1252 cannot hold, a "
    "plug-in that could not be loaded.";

constexpr char kAsWrittenHelp[] =
    "Hand SCRIPT tags to the plug-ins exactly as written. By default a SCRIPT tag without a "
    "\"language\" attribute gets the language that the page uses: JavaScript when \"type\" is "
    "missing or a JavaScript type, VBScript for \"text/vbscript\", the ASP page language for a "
    "server-side script";

// The options of all page commands; each command uses its share.
struct PageOptions {
  std::vector<std::string> files;
  std::string plugins;
  bool json = false;
  bool verbose = false;
  bool as_written = false;
  std::vector<std::string> sets;  // doctype --set FIELD=VALUE
  bool write = false;
  std::string edit;  // meta --edit ATTR=VALUE
  std::string index = "1";
};

// A terminal or JSON text from 16-bit text, and from 8-bit text in the code page.
std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }
std::string AnsiToUtf8(std::string_view text) { return Utf8(platform::AnsiToUnicode(text)); }
// File names as the command line gave them, as UTF-8 for JSON.
std::string NameToUtf8(const std::string& name) { return Utf8(ArgumentToUtf16(name)); }

// The 8-bit form of a text, or nullopt when the code page cannot hold it unchanged.
std::optional<std::string> ExactAnsi(std::u16string_view text) {
  std::string ansi = platform::UnicodeToAnsi(text);
  if (platform::AnsiToUnicode(ansi) != text) return std::nullopt;
  return ansi;
}

void Write(std::ostream& stream, std::string_view text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.flush();
}

// Writes what a command found: with --json one document {key: items}, otherwise the text.
void WriteResult(const PageOptions& options, const char* key, Json items, const std::string& text) {
  if (!options.json) {
    Write(std::cout, text);
    return;
  }
  Json result = Json::object();
  result[key] = std::move(items);
  Write(std::cout, result.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

// The run of one command: its plug-ins, its error lines and its exit status.
class Run {
 public:
  explicit Run(const PageOptions& options) : options_(options) {
    const std::string folder = options.plugins.empty() ? DefaultPluginFolder() : options.plugins;
    plugins_ = LoadPlugins({folder});
    for (const LoadFailure& failure : plugins_.failures) Error(failure.path, failure.reason);
  }

  const PageOptions& options() const { return options_; }
  const PluginSet& plugins() const { return plugins_; }

  // One line "FILE: error: MESSAGE" (or "FILE:LINE:COL: error: ..."); the run ends with 2.
  void Error(const std::string& where, const std::string& message) {
    Write(std::cerr, where + ": error: " + message + "\n");
    status_ = kExitPageError;
  }
  void Note(const std::string& where, const std::string& message) {
    if (options_.verbose) Write(std::cerr, where + ": note: " + message + "\n");
  }
  void Problems() {
    if (status_ == 0) status_ = kExitProblems;
  }
  bool failed() const { return status_ == kExitPageError; }

  // Ends the command with its status.
  void Finish() const {
    if (status_ != 0) throw CLI::RuntimeError(status_);
  }

 private:
  const PageOptions& options_;
  PluginSet plugins_;
  int status_ = 0;
};

// A page read from a file.
struct Page {
  std::string path;
  std::string bytes;  // kept only for the commands that rewrite the page
  Document document;

  std::string Where(std::size_t position) const {
    const LineColumn at = document.LineColumnOf(position);
    return path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
  }
};

bool HasExtension(const std::string& path, std::string_view extension) {
  const std::string actual = std::filesystem::path(path).extension().string();
  return SameTagName(actual, extension);
}

// Whether a command needs the bytes of its pages: only those that rewrite them do. The others
// read their pages a piece at a time and never hold the bytes of a page whole.
enum class KeepBytes { kNo, kYes };

std::optional<Page> ReadPage(Run& run, const std::string& path, KeepBytes keep) {
  // Script files are one block of their language; everything else is a page.
  SourceKind kind = SourceKind::kPage;
  if (HasExtension(path, ".js")) kind = SourceKind::kJavaScript;
  if (HasExtension(path, ".vbs")) kind = SourceKind::kVBScript;
  if (HasExtension(path, ".php")) kind = SourceKind::kPhp;
  std::string error;
  std::optional<Page> page;
  if (keep == KeepBytes::kYes) {
    std::optional<std::string> bytes = ReadFileBytes(path, &error);
    if (bytes) {
      Document document = Document::Read(*bytes, kind);
      page = Page{path, std::move(*bytes), std::move(document)};
    }
  } else if (std::optional<CompactText> decoded = ReadFileDecoded(path, &error)) {
    page = Page{path, std::string(), Document::Read(std::move(*decoded), kind)};
  }
  if (!page) {
    run.Error(path, "cannot read the file: " + error);
    return std::nullopt;
  }
  run.Note(path, "read as " + std::string(EncodingName(page->document.encoding())));
  return page;
}

// The inclusion hooks of every loaded plug-in that serve a tag, in load order.
std::vector<const RecordedRegistration*> Inclusions(const Run& run, std::string_view kind,
                                                    std::string_view tag) {
  std::vector<const RecordedRegistration*> found;
  for (const auto& plugin : run.plugins().plugins) {
    if (const RecordedRegistration* r = plugin->FindInclusion(kind, tag)) found.push_back(r);
  }
  return found;
}

// The text position of a hook's 16-bit index into an element's content.
std::size_t ContentPosition(const Element& element, int64_t index) {
  const int64_t clamped =
      std::clamp<int64_t>(index, 0, static_cast<int64_t>(element.content.size()));
  return element.content.begin + static_cast<std::size_t>(clamped);
}

bool IsScriptBlock(ElementKind kind) { return kind != ElementKind::kTitle; }

// ---- outline ----

void Outline(const PageOptions& options) {
  Run run(options);
  // Only the form that is written is built: the JSON tree, or the lines of text.
  Json files = Json::array();
  std::string text;
  for (const std::string& path : options.files) {
    const std::optional<Page> page = ReadPage(run, path, KeepBytes::kNo);
    if (!page) continue;
    const Document& document = page->document;
    Json blocks = Json::array();
    bool any_block = false;
    for (const Element& element : document.elements()) {
      const std::string_view name = PresentedTagName(element.kind);
      const auto hooks = Inclusions(run, "tree", name);
      if (!IsScriptBlock(element.kind) && hooks.empty()) continue;
      any_block = true;

      const std::string tag_text =
          platform::UnicodeToAnsi(PresentedTagText(document, element, options.as_written));
      TTag tag;
      tag.SetText(tag_text);
      const std::string language =
          element.kind == ElementKind::kPhp ? "PHP" : AnsiToUtf8(tag.GetAttribute("language"));
      Json block = Json::object();
      if (options.json) {
        const LineColumn at = document.LineColumnOf(element.start);
        block["kind"] = name;
        block["language"] = language;
        block["line"] = at.line;
        block["column"] = at.column;
      } else {
        text += page->Where(element.start) + ": " + std::string(name) +
                (language.empty() ? "" : " " + language) + "\n";
      }

      Json items = Json::array();
      const HookText content = HookContentText(document, element);
      for (const RecordedRegistration* hook : hooks) {
        for (const TreeItemRecord& item :
             CallTreeHook(hook->tree_hook(), tag_text.c_str(), content.c_str())) {
          const std::size_t position = ContentPosition(element, item.start);
          const std::string label = Utf8(item.label.value_or(u""));
          const std::string item_language = AnsiToUtf8(item.language.value_or(""));
          if (!options.json) {
            text += "  " + page->Where(position) + ": " + label + " [" + item_language + "]\n";
            continue;
          }
          const LineColumn item_at = document.LineColumnOf(position);
          Json entry = Json::object();
          entry["label"] = label;
          entry["language"] = item_language;
          entry["line"] = item_at.line;
          entry["column"] = item_at.column;
          entry["start"] = item.start;
          entry["end"] = item.end;
          items.push_back(std::move(entry));
        }
      }
      if (options.json) {
        block["items"] = std::move(items);
        blocks.push_back(std::move(block));
      }
    }
    if (!options.json) {
      if (!any_block) text += path + ": no script blocks\n";
      continue;
    }
    Json file = Json::object();
    file["file"] = NameToUtf8(path);
    file["encoding"] = EncodingName(document.encoding());
    file["blocks"] = std::move(blocks);
    files.push_back(std::move(file));
  }
  WriteResult(options, "files", std::move(files), text);
  run.Finish();
}

// ---- check ----

void Check(const PageOptions& options) {
  Run run(options);
  Json problems = Json::array();
  std::string text;
  for (const std::string& path : options.files) {
    const std::optional<Page> page = ReadPage(run, path, KeepBytes::kNo);
    if (!page) continue;
    const Document& document = page->document;
    for (const Element& element : document.elements()) {
      const auto hooks = Inclusions(run, "check", PresentedTagName(element.kind));
      if (hooks.empty()) continue;
      const std::string tag_text =
          platform::UnicodeToAnsi(PresentedTagText(document, element, options.as_written));
      const HookText content = HookContentText(document, element);
      for (const RecordedRegistration* hook : hooks) {
        for (const CheckItemRecord& item :
             CallCheckHook(hook->check_hook(), tag_text.c_str(), content.c_str())) {
          const std::size_t position = ContentPosition(element, item.start);
          const LineColumn at = document.LineColumnOf(position);
          const std::string message = AnsiToUtf8(item.message.value_or(""));
          Json entry = Json::object();
          entry["file"] = NameToUtf8(path);
          entry["line"] = at.line;
          entry["column"] = at.column;
          entry["message"] = message;
          entry["kind"] = item.kind;
          problems.push_back(std::move(entry));
          text += page->Where(position) + ": warning: " + message + "\n";
          run.Problems();
        }
      }
    }
  }
  WriteResult(options, "problems", std::move(problems), text);
  run.Finish();
}

// ---- rewriting one range of a page ----

// Replaces the text range of a page by `replacement` (8-bit text from a hook) and prints the
// page, or writes it back with --write. Every byte outside the range stays as it was.
void Rewrite(Run& run, const Page& page, TextRange range, std::string_view replacement) {
  const std::u16string text = platform::AnsiToUnicode(replacement);
  const std::optional<std::string> encoded = Encode(text, page.document.encoding());
  if (!encoded) {
    run.Error(page.Where(range.begin), "the new text cannot be written in " +
                                           std::string(EncodingName(page.document.encoding())) +
                                           "; the file is unchanged");
    return;
  }
  const std::size_t begin = page.document.ByteOffset(range.begin);
  const std::size_t end = page.document.ByteOffset(range.end);
  const std::string bytes = page.bytes.substr(0, begin) + *encoded + page.bytes.substr(end);
  if (!run.options().write) {
    Write(std::cout, bytes);
    return;
  }
  std::string error;
  if (!ReplaceFileContents(page.path, bytes, &error)) {
    run.Error(page.path, error + "; the file is unchanged");
    return;
  }
  run.Note(page.path, "rewritten");
}

// The 8-bit form of a text that a hook is to rewrite; an error when the code page cannot hold
// it, since writing the hook's answer back would damage it.
std::optional<std::string> AnsiForRewrite(Run& run, const Page& page, const TagSpan& span,
                                          std::string_view what) {
  const std::u16string_view text = page.document.Slice(span.text);
  if (text.find(u'\0') != std::u16string_view::npos) {
    // The hook would read only up to the NUL, and the rest of the text would be lost.
    run.Error(page.Where(span.start),
              std::string(what) + " holds a NUL character; the file is unchanged");
    return std::nullopt;
  }
  std::optional<std::string> ansi = ExactAnsi(text);
  if (!ansi) {
    run.Error(page.Where(span.start),
              std::string(what) +
                  " holds characters that Windows-1252 cannot represent; the plug-ins cannot "
                  "rewrite it without damage, so the file is unchanged");
  }
  return ansi;
}

// Splits "NAME=VALUE"; nullopt when there is no "=" or no name.
std::optional<std::pair<std::string, std::string>> SplitAssignment(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  return std::make_pair(text.substr(0, equals), text.substr(equals + 1));
}

// ---- doctype ----

constexpr std::string_view kDoctypeFields[] = {"type", "scope", "dtd", "uri"};

void Doctype(const PageOptions& options) {
  Run run(options);
  // The edits, checked before any file is read.
  std::vector<std::pair<std::string, std::string>> edits;
  for (const std::string& set : options.sets) {
    auto assignment = SplitAssignment(set);
    const bool known =
        assignment &&
        std::any_of(std::begin(kDoctypeFields), std::end(kDoctypeFields),
                    [&](std::string_view field) { return SameTagName(field, assignment->first); });
    if (!known) {
      run.Error("kpxhost doctype",
                "--set takes FIELD=VALUE with FIELD one of type, scope, dtd, uri: '" + set + "'");
      continue;
    }
    const std::u16string value = ArgumentToUtf16(assignment->second);
    // A quote, ">" or line break would end the literal, the declaration or the field line.
    if (value.find_first_of(u"\">\r\n") != std::u16string::npos) {
      run.Error("kpxhost doctype",
                "a DOCTYPE field cannot hold '\"', '>' or a line break: '" + set + "'");
      continue;
    }
    const std::optional<std::string> ansi = ExactAnsi(value);
    if (!ansi) {
      run.Error("kpxhost doctype",
                "the value holds characters that Windows-1252 cannot represent: '" + set + "'");
      continue;
    }
    edits.emplace_back(assignment->first, *ansi);
  }
  if (options.write && options.sets.empty()) {
    run.Error("kpxhost doctype", "--write needs at least one --set FIELD=VALUE");
  }
  const RecordedRegistration* hooks = nullptr;
  for (const auto& plugin : run.plugins().plugins) {
    if (!hooks) hooks = plugin->FindParseAssemble("!DOCTYPE");
  }
  if (!hooks) run.Error("kpxhost doctype", "no loaded plug-in parses and assembles !DOCTYPE");
  if (run.failed()) run.Finish();

  Json files = Json::array();
  std::string text;
  for (const std::string& path : options.files) {
    const std::optional<Page> page = ReadPage(run, path, KeepBytes::kYes);
    if (!page) continue;
    const std::optional<TagSpan>& doctype = page->document.doctype();
    if (!doctype) {
      run.Error(path, "no DOCTYPE declaration");
      continue;
    }
    const std::u16string_view declaration = page->document.Slice(doctype->text);
    std::optional<std::string> ansi;
    if (edits.empty()) {
      ansi = platform::UnicodeToAnsi(declaration);  // shown only, never written back
    } else {
      ansi = AnsiForRewrite(run, *page, *doctype, "the DOCTYPE declaration");
      if (!ansi) continue;
    }
    const ParseResult parsed = CallParseHook(hooks->parse_hook, ansi->c_str());
    if (parsed.error) {
      run.Error(page->Where(doctype->start), "the parse hook failed: " + *parsed.error);
      continue;
    }
    TStringList fields;
    fields.FromText(parsed.fields);
    if (edits.empty()) {
      Json entry = Json::object();
      entry["file"] = NameToUtf8(path);
      text += page->Where(doctype->start) + ": DOCTYPE\n";
      for (const std::string_view field : kDoctypeFields) {
        const std::string value = AnsiToUtf8(fields.ValueOf(field));
        entry[std::string(field)] = value;
        text += "  " + std::string(field) + ": " + value + "\n";
      }
      files.push_back(std::move(entry));
      continue;
    }
    for (const auto& [field, value] : edits) fields.SetValueOf(field, value);
    // The tag name as the page spells it; the parse hook does not keep it.
    const std::string tag_name = ansi->substr(0, ansi->find_first_of(" \t\r\n\f"));
    const AssembleResult assembled =
        CallAssembleHook(hooks->assemble_hook, tag_name.c_str(), fields.ToText().c_str());
    if (assembled.error || assembled.text.empty()) {
      run.Error(page->Where(doctype->start),
                "the assemble hook gave no declaration" +
                    (assembled.error ? ": " + *assembled.error : std::string()) +
                    "; the file is unchanged");
      continue;
    }
    Rewrite(run, *page, doctype->text, assembled.text);
  }
  if (edits.empty()) WriteResult(options, "files", std::move(files), text);
  run.Finish();
}

// ---- meta ----

void Meta(const PageOptions& options) {
  Run run(options);
  const auto edit = SplitAssignment(options.edit);
  if (!edit) run.Error("kpxhost meta", "--edit ATTR=VALUE is required");
  int index = 0;
  const auto [end, error] =
      std::from_chars(options.index.data(), options.index.data() + options.index.size(), index);
  if (error != std::errc() || end != options.index.data() + options.index.size() || index < 1) {
    run.Error("kpxhost meta", "--index takes a number from 1 on: '" + options.index + "'");
  }
  std::optional<std::string> value;
  if (edit) {
    value = ExactAnsi(ArgumentToUtf16(edit->second));
    if (!value) {
      run.Error("kpxhost meta", "the value holds characters that Windows-1252 cannot represent: '" +
                                    options.edit + "'");
    }
  }
  const RecordedRegistration* hook = nullptr;
  for (const auto& plugin : run.plugins().plugins) {
    if (!hook && edit) hook = plugin->FindValidate("META", edit->first);
  }
  if (edit && !hook) {
    run.Error("kpxhost meta", "no loaded plug-in handles the META attribute '" + edit->first + "'");
  }
  if (run.failed()) run.Finish();

  for (const std::string& path : options.files) {
    const std::optional<Page> page = ReadPage(run, path, KeepBytes::kYes);
    if (!page) continue;
    const std::vector<TagSpan>& metas = page->document.metas();
    if (static_cast<std::size_t>(index) > metas.size()) {
      run.Error(path, "no META tag number " + std::to_string(index) + " (the page has " +
                          std::to_string(metas.size()) + ")");
      continue;
    }
    const TagSpan& meta = metas[static_cast<std::size_t>(index) - 1];
    const std::optional<std::string> tag_text = AnsiForRewrite(run, *page, meta, "the META tag");
    if (!tag_text) continue;
    if (tag_text->size() >= KPX_HOST_BUFFER_CAPACITY) {
      run.Error(page->Where(meta.start), "the META tag is too long for the host buffer");
      continue;
    }
    const ValidateResult result =
        CallValidateHook(hook->attribute_hook, edit->first.c_str(), value->c_str(), *tag_text);
    if (result.error || result.tag.empty()) {
      run.Error(page->Where(meta.start), "the attribute hook gave no tag" +
                                             (result.error ? ": " + *result.error : std::string()) +
                                             "; the file is unchanged");
      continue;
    }
    Rewrite(run, *page, meta.text, result.tag);
  }
  run.Finish();
}

// ---- command line ----

// The options that every page command takes. Unknown options are collected, so that the
// command can answer them with its own error line and status.
CLI::App* AddPageCommand(CLI::App& app, const std::string& name, const std::string& description,
                         const std::shared_ptr<PageOptions>& options) {
  CLI::App* command = app.add_subcommand(name, description);
  command
      ->add_option("FILE", options->files,
                   "Pages to read (.js, .vbs and .php files are "
                   "read as one script block when they hold no page)")
      ->required();
  command->add_option("--plugins", options->plugins,
                      "Folder whose *.kpx plug-ins are loaded (default: beside kpxhost)");
  command->add_flag("--json", options->json, "Write the result as one JSON document");
  command->add_flag("--verbose", options->verbose,
                    "Say on standard error how each file was read (its encoding)");
  command->footer(kFooter);
  command->allow_extras();
  return command;
}

// Runs a command unless the command line held an option that it does not know.
void Dispatch(CLI::App* command, const std::shared_ptr<PageOptions>& options,
              void (*body)(const PageOptions&)) {
  const std::vector<std::string> extras = command->remaining();
  if (!extras.empty()) {
    Write(std::cerr, "kpxhost " + command->get_name() + ": error: unknown option or argument '" +
                         extras.front() + "' (see --help)\n");
    throw CLI::RuntimeError(kExitPageError);
  }
  body(*options);
}

}  // namespace

void AddPageCommands(CLI::App& app) {
  auto outline_options = std::make_shared<PageOptions>();
  CLI::App* outline = AddPageCommand(
      app, "outline",
      "Show the document tree of every script block (SCRIPT elements, classic ASP and PHP "
      "blocks) with the items that the tree hooks report, each at its line:column in the file.",
      outline_options);
  outline->add_flag("--as-written", outline_options->as_written, kAsWrittenHelp);
  outline->callback([outline, outline_options] { Dispatch(outline, outline_options, &Outline); });

  auto check_options = std::make_shared<PageOptions>();
  CLI::App* check = AddPageCommand(
      app, "check",
      "Report every problem that the check hooks find, as FILE:LINE:COL: warning: MESSAGE. "
      "Exit status 1 when there is any.",
      check_options);
  check->add_flag("--as-written", check_options->as_written, kAsWrittenHelp);
  check->callback([check, check_options] { Dispatch(check, check_options, &Check); });

  auto doctype_options = std::make_shared<PageOptions>();
  CLI::App* doctype = AddPageCommand(
      app, "doctype",
      "Show the four fields (type, scope, dtd, uri) of the page's DOCTYPE declaration. With "
      "--set, build the declaration again from the edited fields through the assemble hook and "
      "print the page, or rewrite the file with --write.",
      doctype_options);
  doctype->add_option("--set", doctype_options->sets, "FIELD=VALUE: a new value for one field")
      ->type_name("FIELD=VALUE");
  doctype->add_flag("--write", doctype_options->write,
                    "Rewrite the file instead of printing the page (through a temporary file)");
  doctype->callback([doctype, doctype_options] { Dispatch(doctype, doctype_options, &Doctype); });

  auto meta_options = std::make_shared<PageOptions>();
  CLI::App* meta = AddPageCommand(
      app, "meta",
      "Edit one attribute of a META tag through the attribute hook, as the editor does when "
      "the user edits it, and print the page, or rewrite the file with --write.",
      meta_options);
  meta->add_option("--edit", meta_options->edit, "ATTR=VALUE: the attribute and its new value")
      ->type_name("ATTR=VALUE");
  meta->add_option("--index", meta_options->index, "Which META tag, counted from 1 (default 1)")
      ->type_name("N");
  meta->add_flag("--write", meta_options->write,
                 "Rewrite the file instead of printing the page (through a temporary file)");
  meta->callback([meta, meta_options] { Dispatch(meta, meta_options, &Meta); });
}

}  // namespace kpx::host

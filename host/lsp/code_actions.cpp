// textDocument/codeAction and the edits of workspace/executeCommand: rewrites of a DOCTYPE
// declaration or a META tag, built by the plug-ins' hooks, each replacing that tag's text only.
#include <utility>

#include "host/encoding.h"
#include "host/lsp/features.h"

namespace kpx::host::lsp {
namespace {

// Used both to test the client's filter and to label the actions, so the two cannot disagree.
constexpr char kRewriteKind[] = "refactor.rewrite";

// The common declarations that a DOCTYPE can be rebuilt as, field by field.
struct CommonDoctype {
  // Shown to the user in the action's title; FieldsOf does not pass it to the plug-ins.
  const char* title;
  const char* type;
  const char* scope;
  const char* dtd;
  const char* uri;
};
// Empty strings are still passed on as field values, so the HTML5 row names its scope, dtd and uri
// as empty and does not leave them out.
constexpr CommonDoctype kCommonDoctypes[] = {
    {"HTML5", "html", "", "", ""},
    {"HTML 4.01 Strict", "HTML", "PUBLIC", "-//W3C//DTD HTML 4.01//EN",
     "http://www.w3.org/TR/html4/strict.dtd"},
    {"HTML 4.01 Transitional", "HTML", "PUBLIC", "-//W3C//DTD HTML 4.01 Transitional//EN",
     "http://www.w3.org/TR/html4/loose.dtd"},
    {"XHTML 1.0 Strict", "html", "PUBLIC", "-//W3C//DTD XHTML 1.0 Strict//EN",
     "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"},
    {"XHTML 1.0 Transitional", "html", "PUBLIC", "-//W3C//DTD XHTML 1.0 Transitional//EN",
     "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd"},
};

// The order here is also the order of the FIELD, VALUE pairs in the command's arguments.
FieldValues FieldsOf(const CommonDoctype& doctype) {
  return {
      {"type", doctype.type}, {"scope", doctype.scope}, {"dtd", doctype.dtd}, {"uri", doctype.uri}};
}

// Both ends count as touching, so a bare cursor just behind a tag still finds it: for a tag at 10
// to 20, the empty range 20 to 20 touches and 21 to 21 does not.
bool Touches(UnitRange a, UnitRange b) { return a.begin <= b.end && b.begin <= a.end; }

// Whether the client's context.only lets an action of `kind` through.
bool Wanted(const Json& params, std::string_view kind) {
  const Json* only = nullptr;
  if (params.contains("context") && params["context"].is_object() &&
      params["context"].contains("only")) {
    only = &params["context"]["only"];
  }
  // A missing or malformed filter lets the action through, while an empty array reaches the end of
  // the loop and lets nothing through.
  if (!only || !only->is_array()) return true;
  for (const Json& prefix : *only) {
    if (!prefix.is_string()) continue;
    const std::string& p = prefix.get_ref<const std::string&>();
    // A prefix must end at a dot: "refactor" admits "refactor.rewrite", but "refactor.re" does
    // not, since the next character is "w".
    if (kind == p || (kind.starts_with(p) && kind.size() > p.size() && kind[p.size()] == '.')) {
      return true;
    }
  }
  return false;
}

// One action: an edit, or for a refused rewrite a disabled action that says why (only for
// clients that show those; the others get nothing). A client without CodeAction literals gets
// the command that makes the same edit.
void AddAction(Json& actions, const OpenDocument& document, const TagRewrite& rewrite,
               const std::string& title, Json command_arguments, std::string_view command,
               const ClientAbilities& client) {
  if (!rewrite.refusal.empty() && !client.disabled_actions) return;
  if (!client.code_action_literals) {
    // A bare command has no place for a reason, so a refused rewrite is dropped here even if the
    // client can show disabled actions.
    if (rewrite.refusal.empty()) {
      actions.push_back(
          {{"title", title}, {"command", command}, {"arguments", std::move(command_arguments)}});
    }
    return;
  }
  Json action = {{"title", title}, {"kind", kRewriteKind}};
  if (rewrite.refusal.empty()) {
    // The finished edit travels with the action, so the client can apply it without a further
    // request and the command arguments go unused.
    action["edit"] = ReplaceEdit(document, rewrite.range, rewrite.text, client);
  } else {
    action["disabled"] = {{"reason", rewrite.refusal}};
  }
  actions.push_back(std::move(action));
}

void DoctypeActions(Json& actions, const PageResults& results, const OpenDocument& document,
                    UnitRange asked, const ClientAbilities& client) {
  const std::optional<UnitRange> where = results.DoctypeRange(document.Page());
  // Leaves before SetDoctype is called, so a request elsewhere on the page costs just the range
  // lookup.
  if (!where || !Touches(*where, asked)) return;
  // The declaration as the plug-in rebuilds it unchanged: an action that gives the same is not
  // offered, since the page has that declaration already (however its lines are broken).
  const TagRewrite current = results.SetDoctype(document.Page(), {});
  for (const CommonDoctype& doctype : kCommonDoctypes) {
    const FieldValues fields = FieldsOf(doctype);
    const TagRewrite rewrite = results.SetDoctype(document.Page(), fields);
    // The texts are compared only when neither rewrite was refused; a refused one goes on to
    // AddAction, which decides whether the client sees it.
    if (rewrite.refusal.empty() && current.refusal.empty() && rewrite.text == current.text) {
      continue;
    }
    // The URI and four pairs make nine arguments, an odd count as DoctypeCommand demands.
    Json arguments = Json::array({document.uri});
    for (const auto& [field, value] : fields) {
      arguments.push_back(field);
      arguments.push_back(value);
    }
    AddAction(actions, document, rewrite, std::string("Make the DOCTYPE ") + doctype.title,
              std::move(arguments), kDoctypeSetCommand, client);
  }
}

void MetaActions(Json& actions, const PageResults& results, const OpenDocument& document,
                 UnitRange asked, const ClientAbilities& client) {
  // The position in this list is the index by which the fold and the url lookup below name the
  // tag.
  const std::vector<UnitRange> metas = results.MetaRanges(document.Page());
  for (std::size_t i = 0; i < metas.size(); ++i) {
    if (!Touches(metas[i], asked)) continue;
    const TagRewrite rewrite = results.FoldMetaUrl(document.Page(), i);
    // Tested before the refusal: a tag the fold does not apply to gets no action, not even a
    // disabled one.
    if (!rewrite.applies) continue;
    // The command counts META tags from 1, so index 0 is sent as 1 and MetaCommand subtracts it
    // again. The command route goes through EditMeta with the url value, whereas the literal
    // action carries the text that FoldMetaUrl built.
    Json arguments = Json::array({document.uri, i + 1, "url", results.MetaUrl(document.Page(), i)});
    AddAction(actions, document, rewrite, "Fold the url into the refresh content",
              std::move(arguments), kMetaEditCommand, client);
  }
}

}  // namespace

Json ReplaceEdit(const OpenDocument& document, UnitRange range, std::u16string_view text,
                 const ClientAbilities& client) {
  const PositionMapper mapper = document.Mapper(client.encoding);
  // The nested braces matter: the two pairs form one object, and the array around it holds that
  // single edit.
  Json edits = Json::array({{{"range", RangeJson(mapper, range)}, {"newText", Utf16ToUtf8(text)}}});
  // This form names the document version the range was computed for, so a client can notice that
  // its text has moved on. The plain "changes" map below has no place for a version.
  if (client.document_changes) {
    return {{"documentChanges",
             Json::array({{{"textDocument", {{"uri", document.uri}, {"version", document.version}}},
                           {"edits", std::move(edits)}}})}};
  }
  return {{"changes", {{document.uri, std::move(edits)}}}};
}

Json CodeActions(const PageResults& results, const OpenDocument& document, const Json& params,
                 const ClientAbilities& client) {
  const PositionMapper mapper = document.Mapper(client.encoding);
  // Read before the kind filter, so a request without a range fails even when its filter would
  // have excluded these actions.
  const UnitRange asked = RangeFrom(mapper, params.at("range"));
  Json actions = Json::array();
  // Returning here keeps the plug-in hooks from running for actions the client did not ask for.
  if (!Wanted(params, kRewriteKind)) return actions;
  DoctypeActions(actions, results, document, asked, client);
  MetaActions(actions, results, document, asked, client);
  return actions;
}

namespace {

// The result refers into `arguments`, which must outlive it. The message counts from 1, so the
// document URI is argument 1.
const std::string& StringArgument(const Json& arguments, std::size_t index, const char* what) {
  if (index >= arguments.size() || !arguments[index].is_string()) {
    throw RpcError(kInvalidParams, std::string("argument ") + std::to_string(index + 1) +
                                       " must be a string: " + what);
  }
  return arguments[index].get_ref<const std::string&>();
}

TagRewrite DoctypeCommand(const PageResults& results, const OpenDocument& document,
                          const Json& arguments) {
  // The URI plus whole pairs is always an odd count, and at least one pair is required: 3 and 5
  // pass, 1 and 4 do not.
  if (arguments.size() < 3 || arguments.size() % 2 == 0) {
    throw RpcError(kInvalidParams, "kpx.doctype.set takes a URI and FIELD, VALUE pairs");
  }
  FieldValues fields;
  for (std::size_t i = 1; i + 1 < arguments.size(); i += 2) {
    fields.emplace_back(StringArgument(arguments, i, "FIELD"),
                        StringArgument(arguments, i + 1, "VALUE"));
  }
  return results.SetDoctype(document.Page(), fields);
}

TagRewrite MetaCommand(const PageResults& results, const OpenDocument& document,
                       const Json& arguments) {
  // The count is tested first because the later tests index the array, and the integer test guards
  // the conversion.
  if (arguments.size() != 4 || !arguments[1].is_number_integer() ||
      arguments[1].get<int64_t>() < 1) {
    throw RpcError(kInvalidParams,
                   "kpx.meta.edit takes a URI, the META tag's number from 1, ATTRIBUTE and VALUE");
  }
  // The check above guarantees at least 1, so the subtraction cannot go negative and wrap to a
  // huge index.
  const auto index = static_cast<std::size_t>(arguments[1].get<int64_t>() - 1);
  return results.EditMeta(document.Page(), index, StringArgument(arguments, 2, "ATTRIBUTE"),
                          StringArgument(arguments, 3, "VALUE"));
}

}  // namespace

Json CommandEdit(const PageResults& results, DocumentStore& documents, const Json& params,
                 const ClientAbilities& client) {
  const std::string& command = params.at("command").get_ref<const std::string&>();
  // The choice further down relies on this test: whatever is not the DOCTYPE command is treated as
  // the META command.
  if (command != kDoctypeSetCommand && command != kMetaEditCommand) {
    throw RpcError(kInvalidParams, "unknown command: " + command);
  }
  // Static so that the reference below can bind to it. With no arguments given, the URI lookup
  // then reports argument 1 as missing.
  static const Json kNoArguments = Json::array();
  const Json& arguments = params.contains("arguments") ? params["arguments"] : kNoArguments;
  if (!arguments.is_array()) throw RpcError(kInvalidParams, "arguments must be an array");
  const OpenDocument* document = documents.Find(StringArgument(arguments, 0, "the document URI"));
  if (!document)
    throw RpcError(kInvalidParams, "the document is not open: " + arguments[0].get<std::string>());
  const TagRewrite rewrite = command == kDoctypeSetCommand
                                 ? DoctypeCommand(results, *document, arguments)
                                 : MetaCommand(results, *document, arguments);
  // The arguments were well formed and the plug-in declined, hence a different error code from the
  // checks above.
  if (!rewrite.refusal.empty()) throw RpcError(kRequestFailed, rewrite.refusal);
  return ReplaceEdit(*document, rewrite.range, rewrite.text, client);
}

}  // namespace kpx::host::lsp

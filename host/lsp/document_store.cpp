#include "host/lsp/document_store.h"

#include <utility>

#include "host/encoding.h"
#include "host/lsp/protocol.h"
#include "host/plugin_host.h"

namespace kpx::host::lsp {
namespace {

// The languageIds under which common clients send the kinds of file the host reads: the
// protocol's own identifiers first, then the names of editor modes (Vim's aspvbs and vb,
// Emacs's mhtml, web and js modes).
struct LanguageRow {
  std::string_view id;
  SourceKind kind;
};
constexpr LanguageRow kLanguages[] = {
    {"html", SourceKind::kPage},
    {"xhtml", SourceKind::kPage},
    {"asp", SourceKind::kPage},
    {"aspvbs", SourceKind::kPage},
    {"aspjs", SourceKind::kPage},
    {"mhtml", SourceKind::kPage},
    {"web", SourceKind::kPage},
    {"php", SourceKind::kPhp},
    {"javascript", SourceKind::kJavaScript},
    {"js", SourceKind::kJavaScript},
    {"vbscript", SourceKind::kVBScript},
    {"vbs", SourceKind::kVBScript},
    {"vb", SourceKind::kVBScript},
};

// The last path segment of a URI, without query or fragment.
std::string_view FileNameOf(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  const std::size_t slash = uri.find_last_of('/');
  return slash == std::string_view::npos ? uri : uri.substr(slash + 1);
}

// One change: a range and its new text, or (without a range) the whole text.
// `lines` indexes `text` as it stands, or is null.
std::optional<std::string> ApplyChange(std::u16string& text, const LineIndex* lines,
                                       const Json& change, PositionEncoding encoding) {
  if (!change.is_object() || !change.contains("text") || !change["text"].is_string()) {
    return "a content change needs a \"text\" string";
  }
  std::u16string inserted = Utf8ToUtf16(change["text"].get_ref<const std::string&>());
  if (!change.contains("range")) {
    text = std::move(inserted);
    return std::nullopt;
  }
  std::optional<LineIndex> own_lines;
  if (!lines) lines = &own_lines.emplace(text);
  UnitRange range;
  try {
    range = RangeFrom(PositionMapper(text, *lines, encoding), change["range"]);
  } catch (const RpcError& error) {
    return error.what();
  }
  const auto [begin, end] = range;
  text.replace(begin, end - begin, inserted);
  return std::nullopt;
}

}  // namespace

OpenDocument::OpenDocument(std::string uri_in, std::string language_id_in, int64_t version_in,
                           std::u16string text_in)
    : uri(std::move(uri_in)),
      language_id(std::move(language_id_in)),
      version(version_in),
      kind(KindOf(language_id, uri)),
      text(std::move(text_in)),
      lines(text) {}

const Document& OpenDocument::Page() const {
  if (!page_) page_ = std::make_unique<Document>(Document::FromText(text, kind));
  return *page_;
}

void OpenDocument::SetText(std::u16string new_text) {
  text = std::move(new_text);
  lines = LineIndex(text);
  page_.reset();
}

OpenDocument& DocumentStore::Open(std::string uri, std::string language_id, int64_t version,
                                  std::u16string text) {
  documents_.erase(uri);
  std::string key = uri;
  return documents_
      .emplace(std::move(key),
               OpenDocument(std::move(uri), std::move(language_id), version, std::move(text)))
      .first->second;
}

std::optional<std::string> DocumentStore::Change(OpenDocument& document, int64_t version,
                                                 const Json& changes, PositionEncoding encoding) {
  if (!changes.is_array()) return "contentChanges must be an array";
  // The changes apply to a copy, so that a malformed one leaves the document as it was.
  std::u16string text = document.text;
  // The document's line index serves the first change; each later one indexes the text anew.
  const LineIndex* lines = &document.lines;
  for (const Json& change : changes) {
    if (std::optional<std::string> error = ApplyChange(text, lines, change, encoding)) {
      return error;
    }
    lines = nullptr;
  }
  document.SetText(std::move(text));
  document.version = version;
  return std::nullopt;
}

OpenDocument* DocumentStore::Find(const std::string& uri) {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

SourceKind KindOf(std::string_view language_id, std::string_view uri) {
  for (const LanguageRow& row : kLanguages) {
    if (SameTagName(row.id, language_id)) return row.kind;
  }
  return SourceKindOf(FileNameOf(uri));
}

}  // namespace kpx::host::lsp

// The documents that the client has opened, with their text as the client last sent it.
//
// The text is the client's own, never read from disk: didOpen gives it whole, didChange
// replaces it whole or edits ranges of it (incremental sync), in the order sent, each range in
// the negotiated position encoding and relative to the text as the changes before it left it.
// The read page (the Document that the page commands read from bytes) is made when first asked
// for after a change and kept until the next one.
#ifndef KPX_HOST_LSP_DOCUMENT_STORE_H_
#define KPX_HOST_LSP_DOCUMENT_STORE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "host/document.h"
#include "host/lsp/positions.h"

namespace kpx::host::lsp {

struct OpenDocument {
  OpenDocument(std::string uri, std::string language_id, int64_t version, std::u16string text);

  std::string uri;
  std::string language_id;
  int64_t version = 0;
  SourceKind kind = SourceKind::kPage;
  std::u16string text;
  LineIndex lines;

  // The page as the document reader reads the current text.
  const Document& Page() const;
  // A mapper over the current text.
  PositionMapper Mapper(PositionEncoding encoding) const {
    return PositionMapper(text, lines, encoding);
  }
  // Replaces the text; forgets the page read from the old one.
  void SetText(std::u16string new_text);

 private:
  mutable std::unique_ptr<Document> page_;
};

class DocumentStore {
 public:
  // Opens (or reopens) a document.
  OpenDocument& Open(std::string uri, std::string language_id, int64_t version,
                     std::u16string text);
  // Applies didChange's contentChanges (a JSON array) in order. Returns an error text, the
  // document unchanged, when a change is malformed. REQUIRES: the document is open.
  std::optional<std::string> Change(OpenDocument& document, int64_t version,
                                    const nlohmann::ordered_json& changes,
                                    PositionEncoding encoding);
  void Close(const std::string& uri) { documents_.erase(uri); }
  OpenDocument* Find(const std::string& uri);

 private:
  std::map<std::string, OpenDocument> documents_;
};

// How a document is read, from its languageId as common clients send it, else from the
// extension of its URI as the page commands choose: .js and .vbs files are one script block of
// their language, a .php file one PHP block unless it holds a PHP opening tag, anything else a
// page.
SourceKind KindOf(std::string_view language_id, std::string_view uri);

}  // namespace kpx::host::lsp

#endif  // KPX_HOST_LSP_DOCUMENT_STORE_H_

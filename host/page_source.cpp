#include "host/page_source.h"

#include <utility>

#include "host/page_file.h"

namespace kpx::host {

std::optional<PageFile> ReadPageFile(const std::string& path, KeepBytes keep, std::string* error) {
  const SourceKind kind = SourceKindOf(path);
  if (keep == KeepBytes::kYes) {
    std::optional<std::string> bytes = ReadFileBytes(path, error);
    if (!bytes) return std::nullopt;
    Document document = Document::Read(*bytes, kind);
    return PageFile{path, std::move(*bytes), std::move(document)};
  }
  std::optional<CompactText> decoded = ReadFileDecoded(path, error);
  if (!decoded) return std::nullopt;
  return PageFile{path, std::string(), Document::Read(std::move(*decoded), kind)};
}

}  // namespace kpx::host

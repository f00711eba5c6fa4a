#include "common/tag.h"

// Placeholder bodies; the real parser lands with its own change.
namespace kpx {
std::string TTag::GetText() const { return Name; }
void TTag::SetText(std::string_view text) { Name = text; }
std::string_view TTag::GetAttribute(std::string_view name) const {
  return Attributes.ValueOf(name);
}
void TTag::SetAttribute(std::string_view, std::string_view) {}
}  // namespace kpx

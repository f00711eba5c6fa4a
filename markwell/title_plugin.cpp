#include "markwell/title_plugin.h"

#include <cstdint>

#include "common/unit_vectors.h"

namespace kpx {
namespace {

// "Le symb\xF4le X n'est pas recommend\xE9 dans la balise <TITLE>" in Windows-1252, with the
// reported character X at index 11 (56 bytes), written out for each of the two characters, so
// that a report costs no allocation.
constexpr char kLessThanMessage[] =
    "Le symb\xF4le < n'est pas recommend\xE9 dans la balise <TITLE>";
constexpr char kGreaterThanMessage[] =
    "Le symb\xF4le > n'est pas recommend\xE9 dans la balise <TITLE>";

}  // namespace

void KPX_CALL TitleCheckHook(const char* /*tag_text*/, const char16_t* content,
                             TCheckItemCallback callback, void* user_data) {
  if (content == nullptr) return;  // the empty text: nothing to report
  TCheckItem item = {};
  item.Kind = 1;
  for (const char16_t* at = content;; ++at) {
    at = vec::FirstStop(at, [](vec::Units u) { return (u == '<') | (u == '>'); });
    if (*at == 0) return;
    const auto pos = static_cast<int32_t>(at - content);
    item.Symbol = at;
    item.StartPos = pos;
    item.EndPos = pos + 1;
    item.Message = *at == u'<' ? kLessThanMessage : kGreaterThanMessage;
    callback(&item, user_data);
  }
}

}  // namespace kpx

#include "markwell/title_plugin.h"

#include <bit>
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
  // A block of the text at a time; every "<" and ">" of the block comes from one mask, lowest
  // first, up to the NUL.
  for (const char16_t* at = content;;) {
    const vec::UnitBlock block = vec::BlockAt(content, at);
    uint64_t stops = vec::BlockStops(block, [](vec::Bytes b) { return (b == '<') | (b == '>'); }) &
                     vec::FromUnit(block, at);
    for (; stops != 0; stops &= stops - 1) {
      const char16_t* const stop = block.start + std::countr_zero(stops);
      if (*stop == 0) return;
      const auto pos = static_cast<int32_t>(stop - content);
      item.Symbol = stop;
      item.StartPos = pos;
      item.EndPos = pos + 1;
      item.Message = *stop == u'<' ? kLessThanMessage : kGreaterThanMessage;
      callback(&item, user_data);
    }
    at = block.start + vec::kBlockUnits;
  }
}

}  // namespace kpx

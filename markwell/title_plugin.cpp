#include "markwell/title_plugin.h"

#include <cstdint>
#include <string>

namespace kpx {
namespace {

// "Le symb\xF4le X n'est pas recommend\xE9 dans la balise <TITLE>" in Windows-1252, with the
// reported character at index 11 (56 bytes).
constexpr char kMessageHead[] = "Le symb\xF4le ";
constexpr char kMessageTail[] = " n'est pas recommend\xE9 dans la balise <TITLE>";

std::string TitleMessage(char symbol) {
  std::string message(kMessageHead);
  message += symbol;
  message += kMessageTail;
  return message;
}

}  // namespace

void KPX_CALL TitleCheckHook(const char* /*tag_text*/, const char16_t* content,
                             TCheckItemCallback callback, void* user_data) {
  if (content == nullptr) return;  // the empty text: nothing to report
  TCheckItem item = {};
  std::string message;
  for (int32_t pos = 0; content[pos] != 0; ++pos) {
    const char16_t c = content[pos];
    if (c != u'<' && c != u'>') continue;
    item.Symbol = content + pos;
    item.StartPos = pos;
    item.EndPos = pos + 1;
    item.Kind = 1;
    message = TitleMessage(static_cast<char>(c));
    item.Message = message.c_str();
    callback(&item, user_data);
  }
}

}  // namespace kpx

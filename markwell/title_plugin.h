// TitleCheckHook: warns about "<" and ">" inside the content of a TITLE element.
#ifndef KPX_MARKWELL_TITLE_PLUGIN_H_
#define KPX_MARKWELL_TITLE_PLUGIN_H_

#include "common/host_contract.h"

namespace kpx {

// The check hook registered for "TITLE". Reports, in text order, one TCheckItem (Kind 1, a
// French warning) for every "<" and ">" before the content's NUL. The callback's answer is not
// read, so nothing stops the scan. The tag text is not read; a null `content` is the empty text.
void KPX_CALL TitleCheckHook(const char* tag_text, const char16_t* content,
                             TCheckItemCallback callback, void* user_data);

}  // namespace kpx

#endif  // KPX_MARKWELL_TITLE_PLUGIN_H_

// The page scanner: one forward pass over the text of a page that finds its parts (page_parts.h),
// reading HTML as a browser's tokenizer does, with the server-side layer (server_blocks.h) in
// front of it at every "<".
//
// Comments, STYLE and the other raw-text elements are passed over. A SCRIPT element ends where a
// browser ends it: at "</script" even inside a JavaScript string, but not inside "<!--" once a
// "<script" has been seen there. TITLE is raw text up to "</title". An element, tag or
// declaration left open runs to the end of the text; a start tag cut off by the end of the text
// is no element. The scanner never fails, whatever the text, and its lookahead is bounded by the
// longest word it looks for, so it takes time linear in the text.
#ifndef KPX_HOST_PAGE_SCANNER_H_
#define KPX_HOST_PAGE_SCANNER_H_

#include <string_view>

#include "host/page_parts.h"
#include "host/server_blocks.h"

namespace kpx::host {

// `openers`: kPhpOnly for a PHP file, where "<%" is text. A text longer than kMaxPageText units
// is more than the records can hold: it throws std::bad_alloc, as memory running out would.
PageParts ScanPage(std::u16string_view text, ServerOpeners openers = ServerOpeners::kAspAndPhp);

// The same reading one unit at a time, without the strides over inert text that ScanPage takes:
// the plain form that the differential tests compare ScanPage with.
PageParts ScanPageUnitByUnit(std::u16string_view text,
                             ServerOpeners openers = ServerOpeners::kAspAndPhp);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_SCANNER_H_

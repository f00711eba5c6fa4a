// The brace-language function scanner: lists the named function definitions of a block of
// JavaScript or PHP text for the host's document tree.
//
// A definition is the keyword "function " (one space), blanks, a name, blanks, an opening
// parenthesis and, somewhere after it, an opening brace. One forward pass recognises strings and
// comments, so that the keyword inside them is not taken, and counts braces inside the body of a
// reported function, so that nested definitions are not reported. Everything is local to one
// call; the scanner reads the caller's texts and keeps nothing.
//
// Known limits of the heuristic: regular-expression and template literals, PHP "#" comments and
// here-documents are not recognised; the first opening brace after the parenthesis is taken as
// the body, wherever it stands.
#ifndef KPX_TREELINE_BRACE_SCANNER_H_
#define KPX_TREELINE_BRACE_SCANNER_H_

#include "common/host_contract.h"

namespace kpx {

// Reports every definition at top level to `callback`, in text order. Each item's Label is
// "function " + the name and the blanks after it + "()", Start the position of the keyword, End
// that of the parenthesis (16-bit positions in `content`), Language `language` (null counts as
// empty). The scan covers `content` up to its first NUL (null counts as empty) and ends at once
// when the callback answers false. Labels are valid only while the callback runs.
void ScanBraceFunctions(const char* language, const char16_t* content, TTreeItemCallback callback,
                        void* user_data);

// The entry for PHP text: exactly ScanBraceFunctions.
void ScanPhpFunctions(const char* language, const char16_t* content, TTreeItemCallback callback,
                      void* user_data);

}  // namespace kpx

#endif  // KPX_TREELINE_BRACE_SCANNER_H_

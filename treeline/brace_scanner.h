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
//
// The scan has several forms, chosen once by the processor (BraceScanForm); the plain reference
// scanner of the differential tests (tests/perf/reference_scanners.cpp) reads one character at a
// time, and those tests keep every form that the processor runs equal to it.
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

// The forms of the scan. Each reports exactly what the others report; ScanBraceFunctions takes
// the fastest that the processor runs, and the differential tests compare every form that it
// runs with the plain reference scanner.
enum class BraceScanForm {
  kStepping,      // from stop to stop of the current state within each block's mask of them
  kWideStepping,  // the same, the masks taken from wide vectors; not on every processor
  kWideTable,     // each stretch of 256 units classified whole, the states of its events read
                  // from a table; not on every processor
  kWideMixed,     // wide stepping where stops are few, the table form where they are many;
                  // not on every processor
};

// Whether this processor runs `form`.
bool BraceScanFormRuns(BraceScanForm form);

// ScanBraceFunctions in the given form. REQUIRES: BraceScanFormRuns(form).
void ScanBraceFunctionsAs(BraceScanForm form, const char* language, const char16_t* content,
                          TTreeItemCallback callback, void* user_data);

// The entry for PHP text: exactly ScanBraceFunctions.
void ScanPhpFunctions(const char* language, const char16_t* content, TTreeItemCallback callback,
                      void* user_data);

}  // namespace kpx

#endif  // KPX_TREELINE_BRACE_SCANNER_H_

// The VBScript procedure scanner: lists the Sub and Function procedures of a block of VBScript
// text for the host's document tree.
//
// The scan reads the text in the system's 8-bit code page, one forward pass, converting it piece
// by piece as it goes (never the whole block at once). It knows double-quoted strings,
// apostrophe comments and four keywords, matched ignoring letter case: "sub " and "function "
// open a procedure, "end sub" and "end function" close it. Only one
// procedure is open at a time, so nothing inside a reported procedure is taken for a header.
// Everything is local to one call; the scanner reads the caller's texts and keeps nothing.
//
// Known limits of the heuristic: "Rem" comments, property procedures and classes are not
// recognised, and keywords match anywhere outside strings and comments, also at the end of a
// longer word.
#ifndef KPX_TREELINE_VB_SCANNER_H_
#define KPX_TREELINE_VB_SCANNER_H_

#include <string>
#include <string_view>

#include "common/host_contract.h"

namespace kpx {

// Reports every procedure header outside an open procedure to `callback`, in text order. Each
// item's Label is "Sub " or "Function " + the name + "()", Start the position of the keyword and
// End the position just past the name, both in 16-bit characters of `content`, Language
// `language` (null counts as empty). The scan covers `content` up to its first NUL (null counts
// as empty) and ends at once when the callback answers false. Labels are valid only while the
// callback runs.
void ScanVbProcedures(const char* language, const char16_t* content, TTreeItemCallback callback,
                      void* user_data);

// The forms of the scan. Each reports exactly what the others report; ScanVbProcedures takes
// the fastest that the processor runs for the text (the wide form's set-up costs more than it
// saves on a text of a few lines), and the differential tests compare every form that it runs
// with the plain reference scanner (tests/perf/reference_scanners.cpp).
enum class VbScanForm {
  kStepping,      // blocks of 64 bytes marked sixteen bytes a step, the text narrowed sixteen
                  // units a step
  kWideStepping,  // the same from wide vectors, 64 bytes and units a step; not on every processor
};

// Whether this processor runs `form`.
bool VbScanFormRuns(VbScanForm form);

// ScanVbProcedures in the given form. REQUIRES: VbScanFormRuns(form).
void ScanVbProceduresAs(VbScanForm form, const char* language, const char16_t* content,
                        TTreeItemCallback callback, void* user_data);

// A conversion from 16-bit text to the 8-bit code page the scan reads.
using AnsiConversion = std::string (*)(std::u16string_view text);

// ScanVbProcedures with the conversion given: it uses the platform's conversion; tests pass one
// of another code page.
void ScanVbProceduresConverted(const char* language, std::u16string_view content,
                               AnsiConversion to_ansi, TTreeItemCallback callback, void* user_data);
// The same in the given form. REQUIRES: VbScanFormRuns(form).
void ScanVbProceduresConverted(VbScanForm form, const char* language, std::u16string_view content,
                               AnsiConversion to_ansi, TTreeItemCallback callback, void* user_data);

}  // namespace kpx

#endif  // KPX_TREELINE_VB_SCANNER_H_

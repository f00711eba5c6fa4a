// Rewriting one range of a page through a hook: a DOCTYPE declaration built again from edited
// fields (doctype --set), a META tag after an attribute edit (meta). The new text of the tag
// comes from tag_rewrite.h; here it goes into the page. Only the replaced range changes, byte
// for byte, in the file's own encoding; the page is printed, or with --write the file is
// replaced through a temporary file. A refused rewrite is an error line, and the file stays.
#ifndef KPX_HOST_PAGE_REWRITE_H_
#define KPX_HOST_PAGE_REWRITE_H_

#include <ostream>
#include <string>
#include <vector>

#include "host/command_report.h"
#include "host/page_commands.h"
#include "host/tag_rewrite.h"

namespace kpx::host {

// The edits of `sets`; a usage line for each that names no field or holds a value that would
// end the literal, an error line for one that the code page cannot hold.
std::vector<DoctypeEdit> ParseDoctypeEdits(const std::vector<std::string>& sets,
                                           CommandReport& report);

// Applies the edits to the declaration of every page through `hooks` (parse, then assemble).
void RewriteDoctypes(const PageOptions& options, const RecordedRegistration& hooks,
                     const std::vector<DoctypeEdit>& edits, const PageStreams& streams,
                     CommandReport& report);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_REWRITE_H_

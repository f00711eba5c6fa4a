// DoctypeParseHook and DoctypeAssembleHook: a document type declaration as the four fields
// "type", "scope", "dtd" and "uri", and the declaration built again from them.
//
// The field text exchanged with the host is four name=value lines, each ended by CR LF:
// "type=...", "scope=...", "dtd=...", "uri=...". Rebuilding a parsed declaration under the tag
// name "!DOCTYPE" and parsing it again gives the same four fields.
#ifndef KPX_MARKWELL_DOCTYPE_PLUGIN_H_
#define KPX_MARKWELL_DOCTYPE_PLUGIN_H_

#include "common/host_contract.h"

namespace kpx {

// The parse hook registered for "!DOCTYPE". Splits `declaration` (tag name first, no angle
// brackets; null counts as empty) into the first word after the tag name ("type"), the second
// word ("scope") and the two literals after them ("dtd", "uri"), each literal between double
// quotes or apostrophes, with its line breaks turned into spaces. Writes the field text into
// `field_buffer` unless it would not fit in KPX_HOST_BUFFER_CAPACITY bytes, in which case the
// buffer keeps its text. The third argument is not read. Always answers false.
// REQUIRES: `field_buffer` is not null.
KpxBool KPX_CALL DoctypeParseHook(const char* declaration, char* field_buffer, void* unused);

// The assemble hook registered for "!DOCTYPE". Writes into `declaration_buffer` the tag name
// followed by the non-empty fields of `field_text` (looked up by name ignoring letter case, in
// the order type, scope, dtd, uri), each after one space, the literals quoted; an empty dtd
// before a non-empty uri is written as "". Null texts count as empty. A result that would not
// fit in KPX_HOST_BUFFER_CAPACITY bytes is not written. REQUIRES: `declaration_buffer` is not
// null.
void KPX_CALL DoctypeAssembleHook(const char* tag_name, const char* field_text,
                                  char* declaration_buffer);

}  // namespace kpx

#endif  // KPX_MARKWELL_DOCTYPE_PLUGIN_H_

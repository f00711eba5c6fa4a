// The JSON-lines test bench of `kpxhost call PLUGIN`.
//
// Each input line is one request; each gets exactly one answer, a JSON object on one line,
// written whole and flushed before the next line is read. A line that is not a valid request is
// answered {"error": "..."} and the bench goes on. The requests:
//   {"op":"registrations"}
//   {"op":"tree","for":TAG,"tag":TEXT,"content":TEXT16,"stop_after":N}
//   {"op":"check","for":TAG,"tag":TEXT,"content":TEXT16}
//   {"op":"validate","for":TAG,"tag_attribute":NAME,"attribute":TEXT,"value":TEXT,"tag":TEXT}
//   {"op":"parse","for":TAG,"text":TEXT}
//   {"op":"assemble","for":TAG,"tag":TEXT,"fields":TEXT}
// 8-bit texts use the Latin-1 view of json_text.h; 16-bit content is "content" (a JSON string)
// or "content_units" (an array of code units 1 to 65535). An input text that is absent is the
// empty text; null passes a null pointer. Buffer texts ("tag" of validate) cannot be null and
// must fit the host buffer with their NUL.
#ifndef KPX_HOST_BENCH_H_
#define KPX_HOST_BENCH_H_

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "host/plugin_host.h"

namespace kpx::host {

// The answer to one request line, without the line break.
std::string AnswerRequest(const LoadedPlugin& plugin, std::string_view line);

// Answers every line of `in` on `out` until the end of input. A line break of "\r\n" counts as
// one. Returns the exit status: 0.
int RunBench(const LoadedPlugin& plugin, std::istream& in, std::ostream& out);

}  // namespace kpx::host

#endif  // KPX_HOST_BENCH_H_

// The two ends of a hook call's texts: reading an input text the host passed (a null pointer
// counts as the empty text) and writing a result into a host buffer without ever passing its
// capacity.
#ifndef KPX_MARKWELL_HOST_TEXT_H_
#define KPX_MARKWELL_HOST_TEXT_H_

#include <string_view>

#include "common/host_contract.h"

namespace kpx {

// The NUL-terminated input `text`, or the empty text for a null pointer.
constexpr std::string_view InputText(const char* text) {
  return text == nullptr ? std::string_view() : std::string_view(text);
}

// Copies `text` and a terminating NUL into `buffer`, from its first byte on, when both fit in
// KPX_HOST_BUFFER_CAPACITY bytes, and answers true. A text that would not fit is not written at
// all: the buffer keeps what it held and the answer is false. REQUIRES: `buffer` is not null and
// `text` holds no NUL byte.
bool WriteHostBuffer(std::string_view text, char* buffer);

}  // namespace kpx

#endif  // KPX_MARKWELL_HOST_TEXT_H_

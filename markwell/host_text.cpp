/*
 * Puts a hook's result into a host buffer, whole or not at all.
 */
#include "markwell/host_text.h"

#include <cassert>

namespace kpx {

bool WriteHostBuffer(std::string_view text, char* buffer) {
  assert(buffer != nullptr);
  // Equal is too long as well: the NUL needs a byte.
  if (text.size() >= KPX_HOST_BUFFER_CAPACITY) return false;
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  return true;
}

}  // namespace kpx

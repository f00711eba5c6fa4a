/*
 * Answers a repeated tag text by a linear search of the remembered readings; a miss is read
 * plainly, then stored.
 */
#include "treeline/script_tag_cache.h"

#include <algorithm>
#include <cassert>

namespace kpx {

ScriptTag ScriptTagCache::Read(std::string_view tag_text) {
  for (const Entry& entry : entries_) {
    // Without `used`, an empty tag text would match a never-filled entry, whose size is also 0.
    if (entry.used && std::string_view(entry.text, entry.size) == tag_text) {
      ScriptTag tag;
      tag.php_block = entry.php_block;
      tag.server = entry.server;
      // Rebuilt on the caller's text, so the view outlives the entry's overwriting.
      tag.written = tag_text.substr(entry.written_begin, entry.written_size);
      tag.scanner = entry.scanner;
      return tag;
    }
  }
  const ScriptTag tag = ReadScriptTag(tag_text);
  Remember(tag_text, tag);
  return tag;
}

void ScriptTagCache::Remember(std::string_view tag_text, const ScriptTag& tag) {
  // A longer text would overrun the entry's buffer; up to 96, sizes and offsets also fit a
  // uint8_t.
  if (tag_text.size() > kMaxText) return;
  // The attribute value is a view into the text (ReadTagAttributes), an empty one anywhere.
  const std::size_t begin =
      tag.written.empty() ? 0 : static_cast<std::size_t>(tag.written.data() - tag_text.data());
  assert(begin + tag.written.size() <= tag_text.size());
  Entry& entry = entries_[next_];
  // Hits don't refresh an entry: the fifth new text replaces the first, however often that was
  // found.
  next_ = (next_ + 1) % kEntries;
  entry.used = true;
  entry.php_block = tag.php_block;
  entry.server = tag.server;
  entry.scanner = tag.scanner;
  entry.size = static_cast<std::uint8_t>(tag_text.size());
  entry.written_begin = static_cast<std::uint8_t>(begin);
  entry.written_size = static_cast<std::uint8_t>(tag.written.size());
  std::copy(tag_text.begin(), tag_text.end(), entry.text);
}

}  // namespace kpx

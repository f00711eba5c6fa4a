// ScriptTagCache keeps ReadScriptTag's answers for the last few tag texts, so that a page whose
// blocks repeat a few start tags (a server page has thousands of "<% %>" blocks and SCRIPT
// elements, all with one or two tag texts) has each text read once. An answer is keyed by the
// exact text; a text longer than kMaxText bytes is read on every call. The plain reading,
// ReadScriptTag, stays the reference: script_tag_cache_test holds the two equal.
//
// The cache is plain data without a destructor, so that the module can hold one for its whole
// life and unload with nothing to clean up. It is not for concurrent use: the module's hooks
// run on the host's thread, one call at a time.
#ifndef KPX_TREELINE_SCRIPT_TAG_CACHE_H_
#define KPX_TREELINE_SCRIPT_TAG_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "treeline/script_tag.h"

namespace kpx {

class ScriptTagCache {
 public:
  static constexpr std::size_t kEntries = 4;
  static constexpr std::size_t kMaxText = 96;

  // ReadScriptTag(tag_text); `written` is a view into `tag_text`.
  ScriptTag Read(std::string_view tag_text);

 private:
  // One remembered text and its reading, `written` as a place in the text.
  struct Entry {
    bool used = false;
    bool php_block = false;
    bool server = false;
    ScriptScanner scanner = ScriptScanner::kNone;
    std::uint8_t size = 0;
    std::uint8_t written_begin = 0;
    std::uint8_t written_size = 0;
    char text[kMaxText] = {};
  };

  void Remember(std::string_view tag_text, const ScriptTag& tag);

  Entry entries_[kEntries] = {};
  std::size_t next_ = 0;  // the entry that the next new text takes
};

}  // namespace kpx

#endif  // KPX_TREELINE_SCRIPT_TAG_CACHE_H_

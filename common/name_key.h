// The rule by which the name-value lists decide that two names are equal, ignoring letter case
// under the user's locale (LocaleSameText), in a form that a hash index and a one-pass scan can
// apply without asking the locale for most names.
//
// Most names have a key: two names with the same key are equal under the locale, and a name
// with a key equals no name of another key. Printable ASCII compares exactly as after folding
// A-Z onto a-z, so such a name's key is its folded form. The control bytes 1 and 2, which tag
// names may hold, join them once the locale is known to treat them as characters of their own
// (kept in the key) or as nothing (left out of it; a name made only of them stays apart from the
// empty name, which equals no other). Any other byte (other control bytes, bytes above 127) may
// make a name equal one of another length or spelling: such a name is irregular, has no key,
// and is compared with LocaleSameText.
#ifndef KPX_COMMON_NAME_KEY_H_
#define KPX_COMMON_NAME_KEY_H_

#include <string>
#include <string_view>

namespace kpx {

// Writes the key of `name` into `key` and answers true, or answers false for an irregular name
// (`key` then holds no meaning).
bool NameKey(std::string_view name, std::string* key);

// True when `name` has a key.
bool IsRegularName(std::string_view name);

// True when the regular name `name` has the key `key`: NameKey's result compared as it is made,
// without building it. REQUIRES: IsRegularName(name).
bool NameHasKey(std::string_view name, std::string_view key);

}  // namespace kpx

#endif  // KPX_COMMON_NAME_KEY_H_

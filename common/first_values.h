// FirstValuesOf: what a TStringList filled from a text answers to ValueOf for a few names, read
// in one pass over the text without building the list.
//
// A hook that receives a long name=value text and wants the values of a handful of names (the
// DOCTYPE fields) needs neither the entries nor the list's name index: the pass copies nothing,
// allocates nothing per line and ends once every name has its value. It reads the lines and
// compares the names exactly as TStringList::FromText and TStringList::ValueOf do (name_key.h),
// so the two always agree; a differential test holds them equal.
#ifndef KPX_COMMON_FIRST_VALUES_H_
#define KPX_COMMON_FIRST_VALUES_H_

#include <span>
#include <string_view>

namespace kpx {

// Sets values[k] to what TStringList::FromText(text) followed by ValueOf(names[k]) answers: the
// value (the text after the first "=") of the first line whose name (the text before it) equals
// names[k] ignoring letter case; the empty text when no line has that name. Lines end as
// FromText reads them (CR LF, CR alone or LF alone; LF CR is two line ends) and the text ends
// at its first NUL. The values are views into `text`.
// REQUIRES: values.size() == names.size().
void FirstValuesOf(std::string_view text, std::span<const std::string_view> names,
                   std::span<std::string_view> values);

}  // namespace kpx

#endif  // KPX_COMMON_FIRST_VALUES_H_

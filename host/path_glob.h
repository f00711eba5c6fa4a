// Shell-style patterns over paths with "/" between their parts, for --exclude.
//   *    any run of characters without "/"     **   any run of characters, "/" included
//   ?    one character other than "/"          [abc] [a-z] [!a-z]   one character of a set
// Every other character stands for itself. Matching takes time and memory proportional to the
// product of the two lengths (patterns and paths are short).
#ifndef KPX_HOST_PATH_GLOB_H_
#define KPX_HOST_PATH_GLOB_H_

#include <string_view>

namespace kpx::host {

bool GlobMatches(std::string_view glob, std::string_view path);

}  // namespace kpx::host

#endif  // KPX_HOST_PATH_GLOB_H_

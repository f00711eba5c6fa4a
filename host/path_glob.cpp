#include "host/path_glob.h"

#include <cstddef>
#include <vector>

namespace kpx::host {
namespace {

// Whether the set that opens at glob[g] ("[") holds `c`, and where the set ends (just past its
// "]"). A "[" without its "]" is a plain "[".
struct SetMatch {
  bool holds = false;
  std::size_t next = 0;
};

SetMatch MatchSet(std::string_view glob, std::size_t g, char c) {
  std::size_t i = g + 1;
  const bool negated = i < glob.size() && glob[i] == '!';
  if (negated) ++i;
  const std::size_t first = i;
  bool holds = false;
  for (; i < glob.size() && (glob[i] != ']' || i == first); ++i) {
    if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
      holds = holds || (c >= glob[i] && c <= glob[i + 2]);
      i += 2;
    } else {
      holds = holds || c == glob[i];
    }
  }
  if (i >= glob.size()) return {c == '[', g + 1};
  return {holds != negated && c != '/', i + 1};
}

}  // namespace

// matches[g][p]: whether glob[g..] matches path[p..], filled from the ends backwards.
bool GlobMatches(std::string_view glob, std::string_view path) {
  const std::size_t width = path.size() + 1;
  std::vector<char> matches((glob.size() + 1) * width, 0);
  const auto at = [&](std::size_t g, std::size_t p) -> char& { return matches[g * width + p]; };
  at(glob.size(), path.size()) = 1;
  for (std::size_t g = glob.size(); g-- > 0;) {
    const bool star = glob[g] == '*';
    const bool crossing = star && g + 1 < glob.size() && glob[g + 1] == '*';
    for (std::size_t p = path.size() + 1; p-- > 0;) {
      if (crossing) {
        // "**": nothing more, or one more character of any kind.
        at(g, p) = at(g + 2, p) || (p < path.size() && at(g, p + 1));
      } else if (star) {
        at(g, p) = at(g + 1, p) || (p < path.size() && path[p] != '/' && at(g, p + 1));
      } else if (p == path.size()) {
        at(g, p) = 0;
      } else if (glob[g] == '[') {
        const SetMatch set = MatchSet(glob, g, path[p]);
        at(g, p) = set.holds && at(set.next, p + 1);
      } else if (glob[g] == '?') {
        at(g, p) = path[p] != '/' && at(g + 1, p + 1);
      } else {
        at(g, p) = glob[g] == path[p] && at(g + 1, p + 1);
      }
    }
  }
  return at(0, 0) != 0;
}

}  // namespace kpx::host

/*
 * A table of globs and paths checks GlobMatches: "?" and a lone "*" stop at "/", while "**"
 * crosses folders.
 */
#include "host/path_glob.h"

#include <gtest/gtest.h>

namespace kpx::host {
namespace {

TEST(PathGlob, StarsSetsAndSlashes) {
  struct Case {
    const char* glob;
    const char* path;
    // The glob must cover the whole path: "*.bak" takes "old.bak" but not "old.bak.htm".
    bool matches;
  } cases[] = {
      {"drafts", "drafts", true},
      {"drafts", "drafts2", false},
      {"*.bak", "old.bak", true},
      {"*.bak", "old.bak.htm", false},
      {"*", "", true},
      {"*", "a/b", false},  // "*" stops at "/"
      {"**", "a/b", true},
      {"news/*.htm", "news/today.htm", true},
      {"news/*.htm", "news/old/today.htm", false},
      {"news/**.htm", "news/old/today.htm", true},
      {"**/x*", "a/x/b/xy", true},  // "**" goes back past an earlier "x"
      {"a?c", "abc", true},
      {"a?c", "a/c", false},
      {"[abc]x", "bx", true},
      {"[!abc]x", "bx", false},
      {"[a-c]x", "cx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[x", "[x", true},  // no "]": a plain "["
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
  };
  for (const Case& c : cases) {
    // All rows share one EXPECT_EQ, so the trace tells which pair failed; a mismatch does not stop
    // the rows after it.
    SCOPED_TRACE(std::string(c.glob) + " ~ " + c.path);
    EXPECT_EQ(GlobMatches(c.glob, c.path), c.matches);
  }
}

}  // namespace
}  // namespace kpx::host

// The check shared by the scanner fuzz targets: a scan's items against those of the plain
// reference scanner of tests/perf, which steps one character at a time.
#ifndef KPX_FUZZ_REFERENCE_CHECK_H_
#define KPX_FUZZ_REFERENCE_CHECK_H_

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/perf/reference_scanners.h"

namespace kpx::fuzz {

inline void CheckSameAsReference(const std::vector<TreeItemCopy>& items,
                                 const kpx::reference::Report& expected) {
  FUZZ_CHECK(items.size() == expected.items.size(), std::to_string(items.size()) +
                                                        " items, the reference has " +
                                                        std::to_string(expected.items.size()));
  for (size_t k = 0; k < items.size(); ++k) {
    const kpx::reference::Item& want = expected.items[k];
    FUZZ_CHECK(items[k].label == want.label && items[k].start == want.start &&
                   items[k].end == want.end && items[k].language == want.language,
               "item " + std::to_string(k) + " " + Printable(items[k].label) +
                   " differs from the reference's " + Printable(want.label) + " at " +
                   std::to_string(want.start) + ".." + std::to_string(want.end));
  }
}

}  // namespace kpx::fuzz

#endif  // KPX_FUZZ_REFERENCE_CHECK_H_

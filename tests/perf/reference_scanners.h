// Plain reference forms of the two script scanners, for the differential tests: one character
// per step, no skipping ahead, every keyword compared through the locale. They define the
// results that the optimised scanners must reproduce exactly, and favour being obviously right
// over being fast.
#ifndef KPX_TESTS_PERF_REFERENCE_SCANNERS_H_
#define KPX_TESTS_PERF_REFERENCE_SCANNERS_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/host_contract.h"
#include "treeline/vb_scanner.h"

namespace kpx::reference {

// One reported item, with copies of its texts.
struct Item {
  std::u16string label;
  int32_t start = 0;
  int32_t end = 0;
  std::string language;

  bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Item& item);

// What a scan reports. `stop_after` items are accepted before the callback answers false
// (never when negative).
struct Report {
  std::vector<Item> items;
  int stop_after = -1;
};

// The item callback that fills a Report.
KpxBool KPX_CALL Collect(const TTreeItem* item, void* user_data);

// The brace-language scanner, one character at a time.
Report ScanBraceFunctions(std::string_view language, std::u16string_view content,
                          int stop_after = -1);

// The VBScript scanner on the copy that `to_ansi` makes of `content`, one byte at a time;
// positions are mapped back by converting each prefix of the content.
Report ScanVbProcedures(std::string_view language, std::u16string_view content,
                        AnsiConversion to_ansi, int stop_after = -1);

// One report of the TITLE check: the position of the character and the message.
struct TitleReport {
  int32_t start = 0;
  std::string message;

  bool operator==(const TitleReport&) const = default;
};

// The TITLE check, one character at a time: every "<" and ">" before the first NUL.
std::vector<TitleReport> TitleCheck(std::u16string_view content);

}  // namespace kpx::reference

#endif  // KPX_TESTS_PERF_REFERENCE_SCANNERS_H_

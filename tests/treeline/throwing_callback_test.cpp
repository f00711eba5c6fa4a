// A host callback that throws passes through the hook's body (the form behind the module's
// exception barrier) and the scanners, and every temporary they held (labels, the 8-bit copy,
// the parsed tag) is released on the way, so that the barrier has nothing left to free. Allocations
// are counted by replacing the global allocation functions of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "treeline/brace_scanner.h"
#include "treeline/parse_scripts.h"
#include "treeline/vb_scanner.h"

namespace {
std::atomic<long> g_live_blocks{0};
}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  ++g_live_blocks;
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  --g_live_blocks;
  std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }

namespace kpx {
namespace {

KpxBool KPX_CALL ThrowOnItem(const TTreeItem*, void*) {
  throw std::runtime_error("the host gave up on this item");
}

// Live blocks before and after one call that the callback leaves by throwing.
long LeakedBlocks(void (*call)()) {
  const long before = g_live_blocks.load();
  bool thrown = false;
  try {
    call();
  } catch (const std::runtime_error&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  return g_live_blocks.load() - before;
}

// Names long enough that every label lives on the heap.
const char16_t kBraceContent[] =
    u"function a_rather_long_function_name_for_the_label (x) {}\nfunction b() {}";
const char16_t kVbContent[] = u"Sub A_Rather_Long_Procedure_Name_For_The_Label\nEnd Sub\nSub B";

TEST(ThrowingCallback, ScannersReleaseTheirTemporaries) {
  struct Case {
    const char* what;
    void (*call)();
  } cases[] = {
      {"brace scanner",
       [] { ScanBraceFunctions("JavaScript", kBraceContent, &ThrowOnItem, nullptr); }},
      {"VBScript scanner", [] { ScanVbProcedures("VBScript", kVbContent, &ThrowOnItem, nullptr); }},
      {"tree hook, brace scanner",
       [] {
         ScriptTreeHook("SCRIPT language=\"JavaScript\" runat=server type=text/javascript",
                        kBraceContent, &ThrowOnItem, nullptr);
       }},
      {"tree hook, VBScript scanner",
       [] {
         ScriptTreeHook("_ASP language=\"VBScript\" a_long_attribute_name=a_long_value_too",
                        kVbContent, &ThrowOnItem, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LeakedBlocks(c.call);  // first calls may set up the runtime's own state
    EXPECT_EQ(LeakedBlocks(c.call), 0);
  }
}

}  // namespace
}  // namespace kpx

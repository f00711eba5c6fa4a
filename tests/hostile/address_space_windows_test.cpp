// A 32-bit editor whose address space is nearly used up: no free stretch of 1 MiB is left when
// the tree hook meets a huge script block. Whatever the hook cannot allocate then, it must
// return (its exception barrier contains the failure), report only items it really found, and
// work again once memory is back.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#undef FreeModule

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/plugin_host.h"

namespace kpx::host {
namespace {

// Counts items without allocating anything, so that the count itself cannot fail.
struct Count {
  int items = 0;
  int32_t last_start = -1;
};

KpxBool KPX_CALL CountItem(const TTreeItem* item, void* user_data) {
  auto* count = static_cast<Count*>(user_data);
  ++count->items;
  count->last_start = item->Start;
  return 1;
}

// Reserves every free stretch of the address space of 1 MiB or more; gives it back at the end.
class ExhaustedAddressSpace {
 public:
  ExhaustedAddressSpace() {
    blocks_.reserve(1 << 16);
    for (SIZE_T size = SIZE_T{1} << 30; size >= (SIZE_T{1} << 20); size /= 2) {
      while (blocks_.size() < blocks_.capacity()) {
        void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
        if (block == nullptr) break;
        blocks_.push_back(block);
      }
    }
  }
  ~ExhaustedAddressSpace() {
    for (void* block : blocks_) VirtualFree(block, 0, MEM_RELEASE);
  }
  ExhaustedAddressSpace(const ExhaustedAddressSpace&) = delete;
  ExhaustedAddressSpace& operator=(const ExhaustedAddressSpace&) = delete;

 private:
  std::vector<void*> blocks_;
};

TEST(AddressSpace, TreeHookReturnsWhenNoMebibyteIsLeft) {
  std::string error;
  const auto treeline =
      LoadedPlugin::Load(std::string(KPX_HOSTILE_PLUGINS) + "/Treeline.kpx", &error);
  ASSERT_NE(treeline, nullptr) << error;
  const RecordedRegistration* script = treeline->FindInclusion("tree", "SCRIPT");
  ASSERT_NE(script, nullptr);

  struct Case {
    const char* what;
    const char* tag;
    std::u16string content;
  } cases[] = {
      {"a 16 Mi-character VBScript block", "SCRIPT language=VBScript",
       u"Sub First\r\nEnd Sub\r\n" + std::u16string(16u << 20, u'x') + u"\r\nSub Last\r\nEnd Sub"},
      {"a JavaScript function with an 8 Mi-character name", "SCRIPT language=JavaScript",
       u"function first() {}\n function " + std::u16string(8u << 20, u'n') + u"() {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Count full;
    script->tree_hook()(c.tag, c.content.c_str(), &CountItem, &full);
    ASSERT_EQ(full.items, 2);
    Count starved;
    {
      const ExhaustedAddressSpace exhausted;
      script->tree_hook()(c.tag, c.content.c_str(), &CountItem, &starved);
    }
    // It returned; what it reported is the first items of the full answer.
    EXPECT_LE(starved.items, full.items);
    if (starved.items == full.items) {
      EXPECT_EQ(starved.last_start, full.last_start);
    }
    Count again;
    script->tree_hook()(c.tag, c.content.c_str(), &CountItem, &again);
    EXPECT_EQ(again.items, full.items);
  }
}

}  // namespace
}  // namespace kpx::host

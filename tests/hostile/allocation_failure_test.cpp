// Every allocation of every hook and of every module load fails in turn: the test program
// replaces the global allocation functions, counts the allocations of one call, then repeats
// the call once for each of them with exactly that one failing. The modules that it loads share
// this program's C++ runtime (the build links copies for it when the shipped modules carry a
// runtime of their own), so their allocations arrive here too.
//
// Each call must return (the exception barrier contains the failure), a hook's items must be
// the first ones of the full answer, a host buffer must hold its complete new text or what it
// held before, and every block allocated during the call must be freed again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/platform.h"
#include "host/plugin_host.h"
#include "tests/platform/temp_dir.h"

namespace {

// Counting is on only while a call runs; the test's own collectors turn it off around their
// work, so that only the modules' allocations are counted and failed.
bool g_counting = false;
long g_allocations = 0;  // counted since the last reset
long g_fail_at = -1;     // the counted allocation that fails, or -1
long g_live = 0;         // blocks allocated and not yet freed, always counted

void* Allocate(std::size_t size) {
  if (g_counting && g_allocations++ == g_fail_at) throw std::bad_alloc();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  ++g_live;
  return block;
}

void Free(void* block) {
  if (block == nullptr) return;
  --g_live;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }

namespace kpx::host {
namespace {

// Turns counting off for the length of a collector's work.
class NotCounted {
 public:
  NotCounted() : was_(g_counting) { g_counting = false; }
  ~NotCounted() { g_counting = was_; }
  NotCounted(const NotCounted&) = delete;
  NotCounted& operator=(const NotCounted&) = delete;

 private:
  bool was_;
};

// Runs `call` with the allocation numbered `fail_at` failing (-1: none); answers how many
// allocations the call made.
long Counted(long fail_at, const std::function<void()>& call) {
  g_allocations = 0;
  g_fail_at = fail_at;
  g_counting = true;
  call();
  g_counting = false;
  g_fail_at = -1;
  return g_allocations;
}

// Fails each allocation of `run` in turn. `run` answers the outcome of one call as a list of
// texts; `acceptable(outcome)` says whether a failed call may answer that.
void FailEachAllocation(const std::function<std::vector<std::string>()>& run,
                        const std::function<bool(const std::vector<std::string>&)>& acceptable) {
  std::vector<std::string> full;
  const long count = Counted(-1, [&] { full = run(); });
  ASSERT_GT(count, 0) << "the call allocates nothing through this program";
  for (long k = 0; k < count; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(count) + " fails");
    const long live_before = g_live;
    {
      std::vector<std::string> outcome;
      Counted(k, [&] { outcome = run(); });
      NotCounted quiet;
      std::string shown;
      for (const std::string& text : outcome) shown += "[" + text + "] ";
      EXPECT_TRUE(outcome == full || acceptable(outcome)) << shown;
    }
    EXPECT_EQ(g_live, live_before) << "blocks left behind";
  }
}

bool IsPrefixOf(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

KpxBool KPX_CALL CollectTree(const TTreeItem* item, void* user_data) {
  NotCounted quiet;
  auto* out = static_cast<std::vector<std::string>*>(user_data);
  out->push_back(platform::UnicodeToAnsi(item->Label) + "@" + std::to_string(item->Start) + ":" +
                 item->Language);
  return 1;
}

KpxBool KPX_CALL CollectCheck(const TCheckItem* item, void* user_data) {
  NotCounted quiet;
  static_cast<std::vector<std::string>*>(user_data)->push_back(std::to_string(item->StartPos) +
                                                               item->Message);
  return 1;
}

std::unique_ptr<LoadedPlugin> Load(const std::string& path) {
  std::string error;
  auto plugin = LoadedPlugin::Load(path, &error);
  EXPECT_NE(plugin, nullptr) << path << ": " << error;
  return plugin;
}

const std::string kPlugins = KPX_HOSTILE_PLUGINS;

TEST(AllocationFailure, EveryTreeHookCallReturnsWithTheFirstItems) {
  const auto treeline = Load(kPlugins + "/Treeline.kpx");
  ASSERT_NE(treeline, nullptr);
  // A short block takes nothing from the heap: its labels and its 8-bit form fit in the scan's
  // own room. A long name and a long block do not, so each case runs once more with them.
  const std::u16string long_name(140, u'n');
  const std::u16string long_block(2100, u' ');
  const std::u16string js_tail = u" function " + long_name + u"() {}" + long_block;
  const std::u16string vb_tail = u"\r\nSub " + long_name + u"\r\nEnd Sub\r\n" + long_block;
  struct Case {
    const char* registered;
    const char* tag;
    std::u16string content;
    std::u16string tail;
  } cases[] = {
      {"SCRIPT", "SCRIPT language=JavaScript",
       u"function a_function_with_a_long_name() { 'x' } function b() {} /* c */ function c() {}",
       js_tail},
      {"SCRIPT", "SCRIPT language=VBScript runat=server",
       u"Sub A_Procedure_With_A_Long_Name\r\nEnd Sub\r\nFunction B(x)\r\nEnd Function\r\nSub C",
       vb_tail},
      {"_PHP", "_PHP", u"function a_function_with_a_long_name() {} function b() {}", js_tail},
      {"_ASP", "_ASP language=VBScript", u"Sub A_Procedure_With_A_Long_Name\r\nEnd Sub\r\nSub B",
       vb_tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const RecordedRegistration* registration = treeline->FindInclusion("tree", c.registered);
    ASSERT_NE(registration, nullptr);
    const TTreeHook hook = registration->tree_hook();
    {
      std::vector<std::string> full;
      hook(c.tag, c.content.c_str(), &CollectTree, &full);
      std::vector<std::string> items;
      EXPECT_EQ(Counted(-1, [&] { hook(c.tag, c.content.c_str(), &CollectTree, &items); }), 0);
      EXPECT_EQ(items, full);
    }
    const std::u16string content = c.content + c.tail;
    std::vector<std::string> full;
    hook(c.tag, content.c_str(), &CollectTree, &full);
    FailEachAllocation(
        [&] {
          std::vector<std::string> items;
          hook(c.tag, content.c_str(), &CollectTree, &items);
          return items;
        },
        [&](const std::vector<std::string>& items) { return IsPrefixOf(items, full); });
  }
}

TEST(AllocationFailure, EveryMarkwellHookCallReturnsWithWholeBuffers) {
  const auto markwell = Load(kPlugins + "/Markwell.kpx");
  ASSERT_NE(markwell, nullptr);
  const RecordedRegistration* title = markwell->FindInclusion("check", "TITLE");
  const RecordedRegistration* meta = markwell->FindValidate("META", "content");
  const RecordedRegistration* doctype = markwell->FindParseAssemble("!DOCTYPE");
  ASSERT_TRUE(title != nullptr && meta != nullptr && doctype != nullptr);

  const std::u16string title_text = u"a<b>c<d>";
  std::vector<std::string> reports;
  title->check_hook()("TITLE", title_text.c_str(), &CollectCheck, &reports);
  {
    // The TITLE check's messages are constants: it allocates nothing, so no allocation can fail
    // inside it.
    SCOPED_TRACE("TITLE check");
    std::vector<std::string> items;
    EXPECT_EQ(
        Counted(-1,
                [&] { title->check_hook()("TITLE", title_text.c_str(), &CollectCheck, &items); }),
        0);
    EXPECT_EQ(items, reports);
  }

  // Host buffers: the text before the call, and the call's answer with the buffer after it.
  const std::string old_text = "META http-equiv=refresh name=a_rather_long_name_for_a_meta";
  struct BufferCase {
    const char* what;
    std::function<bool(char* buffer)> call;
  } buffer_cases[] = {
      {"META content",
       [&](char* buffer) {
         const char* reply = nullptr;
         return meta->attribute_hook("content", "5", buffer, &reply) != 0 && reply != nullptr;
       }},
      {"DOCTYPE parse",
       [&](char* buffer) {
         return doctype->parse_hook(
                    "!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://x.example/y.dtd\"",
                    buffer, nullptr) != 0;
       }},
      {"DOCTYPE assemble",
       [&](char* buffer) {
         doctype->assemble_hook("!DOCTYPE", "type=HTML\r\nscope=PUBLIC\r\ndtd=-//A//B\r\nuri=u",
                                buffer);
         return true;
       }},
  };
  for (const BufferCase& c : buffer_cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> buffer(KPX_HOST_BUFFER_CAPACITY, '\0');
    const auto run = [&] {
      std::fill(buffer.begin(), buffer.end(), '\0');
      old_text.copy(buffer.data(), old_text.size());
      const bool answer = c.call(buffer.data());
      NotCounted quiet;
      const void* nul = std::memchr(buffer.data(), 0, buffer.size());
      return std::vector<std::string>{answer ? "true" : "false",
                                      nul == nullptr ? "(no NUL)" : std::string(buffer.data())};
    };
    const std::vector<std::string> full = run();
    EXPECT_NE(full[1], old_text);
    FailEachAllocation(run, [&](const std::vector<std::string>& outcome) {
      return outcome[0] == full[0] && outcome[1] == old_text;
    });
  }
}

// Loads with a language map, so that the load allocates for it too.
TEST(AllocationFailure, EveryLoadReturnsAndUnloadsCleanly) {
  testing::ScopedTempDir dir;
  for (const char* file : {"Treeline.kpx", "Markwell.kpx"}) {
    std::filesystem::copy_file(kPlugins + "/" + file, dir.path() / file);
  }
  std::ofstream(dir.path() / "Treeline.ini", std::ios::binary)
      << "[ScriptNames]\r\nJScript=JavaScript\r\nVBS=VBScript\r\nA_Long_Language_Name=PHP\r\n";
  for (const char* file : {"Treeline.kpx", "Markwell.kpx"}) {
    SCOPED_TRACE(file);
    const std::string path = (dir.path() / file).string();
    // The outcome: what the language map made of a mapped name (Treeline), then the
    // registrations in order.
    const auto run = [&] {
      std::vector<std::string> outcome;
      std::unique_ptr<LoadedPlugin> plugin;
      try {
        std::string error;
        plugin = LoadedPlugin::Load(path, &error);
        if (plugin == nullptr) outcome.push_back("error: " + error);
      } catch (const std::bad_alloc&) {
        // The host's own allocation failed: kpxhost reports that as an error line.
        NotCounted quiet;
        outcome.push_back("host out of memory");
        return outcome;
      }
      NotCounted quiet;
      if (plugin == nullptr) return outcome;
      const RecordedRegistration* tree = plugin->FindInclusion("tree", "SCRIPT");
      std::vector<std::string> items;
      if (tree != nullptr) {
        const std::u16string content = u"function f() {}";
        tree->tree_hook()("SCRIPT language=JScript", content.c_str(), &CollectTree, &items);
      }
      outcome.push_back(items.empty() ? "no items" : items.front());
      for (const RecordedRegistration& r : plugin->registrations()) {
        outcome.push_back(std::string(EntryName(r.entry)) + " " + r.kind + " " + r.tag);
      }
      plugin.reset();
      if (platform::IsModuleLoaded(path)) outcome.push_back("still loaded");
      return outcome;
    };
    const std::vector<std::string> full = run();
    ASSERT_GT(full.size(), 1u);
    FailEachAllocation(run, [&](const std::vector<std::string>& outcome) {
      if (outcome == std::vector<std::string>{"host out of memory"}) return true;
      // A map that is whole or absent, and the first registrations.
      if (outcome.empty() || (outcome[0] != full[0] && outcome[0] != "no items")) return false;
      return IsPrefixOf(std::vector<std::string>(outcome.begin() + 1, outcome.end()),
                        std::vector<std::string>(full.begin() + 1, full.end()));
    });
    EXPECT_FALSE(platform::IsModuleLoaded(path));
  }
}

}  // namespace
}  // namespace kpx::host

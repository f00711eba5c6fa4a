// A host callback that throws a C++ exception, through the plug-ins loaded as the editor loads
// them. The modules share the host's unwinder here (and its C++ runtime, unless each carries a
// copy of its own), so the hook's exception barrier catches it: the hook returns as if the
// content ended at that item, no further item arrives, and everything the plug-in held on the
// way is released (the leak checker of the sanitize build, or valgrind, fails the test
// otherwise).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/plugin_host.h"

namespace kpx::host {
namespace {

struct HostGaveUp : std::runtime_error {
  HostGaveUp() : std::runtime_error("the host gave up") {}
};

// Throws from the call numbered `throw_at` (from 0); counts the calls.
struct Thrower {
  int throw_at = 0;
  int calls = 0;
};

KpxBool KPX_CALL ThrowingTreeCallback(const TTreeItem* /*item*/, void* user_data) {
  auto* thrower = static_cast<Thrower*>(user_data);
  if (thrower->calls++ == thrower->throw_at) throw HostGaveUp();
  return 1;
}

KpxBool KPX_CALL ThrowingCheckCallback(const TCheckItem* /*item*/, void* user_data) {
  auto* thrower = static_cast<Thrower*>(user_data);
  if (thrower->calls++ == thrower->throw_at) throw HostGaveUp();
  return 1;
}

std::unique_ptr<LoadedPlugin> Load(const std::string& file) {
  std::string error;
  auto plugin = LoadedPlugin::Load(std::string(KPX_HOSTILE_PLUGINS) + "/" + file, &error);
  EXPECT_NE(plugin, nullptr) << file << ": " << error;
  return plugin;
}

TEST(ThrowingCallback, IsContainedByTheTreeHookAndEveryScanner) {
  const auto treeline = Load("Treeline.kpx");
  ASSERT_NE(treeline, nullptr);
  struct Case {
    const char* registered;  // the tag the hook was registered for
    const char* tag;
    std::u16string content;  // three items each
  } cases[] = {
      {"SCRIPT", "SCRIPT language=JavaScript",
       u"function a() { var s = 'x'; } function b() {} function c() {}"},
      {"SCRIPT", "SCRIPT language=VBScript runat=server",
       u"Sub A\r\nEnd Sub\r\nFunction B(x)\r\nEnd Function\r\nSub C()\r\nEnd Sub"},
      {"_PHP", "_PHP", u"function a() {} function b() {} function c() {}"},
      {"_ASP", "_ASP language=VBScript", u"Sub A\r\nEnd Sub\r\nSub B\r\nEnd Sub\r\nSub C"},
  };
  for (const Case& c : cases) {
    const RecordedRegistration* registration = treeline->FindInclusion("tree", c.registered);
    ASSERT_NE(registration, nullptr);
    for (const int throw_at : {0, 2}) {
      SCOPED_TRACE(std::string(c.tag) + ", throwing at item " + std::to_string(throw_at));
      Thrower thrower{throw_at};
      EXPECT_NO_THROW(
          registration->tree_hook()(c.tag, c.content.c_str(), &ThrowingTreeCallback, &thrower));
      EXPECT_EQ(thrower.calls, throw_at + 1);
    }
  }
}

TEST(ThrowingCallback, IsContainedByTheTitleCheck) {
  const auto markwell = Load("Markwell.kpx");
  ASSERT_NE(markwell, nullptr);
  const RecordedRegistration* registration = markwell->FindInclusion("check", "TITLE");
  ASSERT_NE(registration, nullptr);
  const std::u16string content = u"a<b>c<d>";
  for (const int throw_at : {0, 3}) {
    SCOPED_TRACE(throw_at);
    Thrower thrower{throw_at};
    EXPECT_NO_THROW(
        registration->check_hook()("TITLE", content.c_str(), &ThrowingCheckCallback, &thrower));
    EXPECT_EQ(thrower.calls, throw_at + 1);
  }
}

// After a contained exception the modules still work and still unload.
TEST(ThrowingCallback, TheModuleStaysUsable) {
  const auto markwell = Load("Markwell.kpx");
  ASSERT_NE(markwell, nullptr);
  const RecordedRegistration* registration = markwell->FindInclusion("check", "TITLE");
  ASSERT_NE(registration, nullptr);
  const std::u16string content = u"<>";
  Thrower thrower{0};
  registration->check_hook()("TITLE", content.c_str(), &ThrowingCheckCallback, &thrower);
  const std::vector<CheckItemRecord> items =
      CallCheckHook(registration->check_hook(), "TITLE", content.c_str());
  EXPECT_EQ(items.size(), 2u);
}

}  // namespace
}  // namespace kpx::host

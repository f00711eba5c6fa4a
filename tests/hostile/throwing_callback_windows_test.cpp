// On Windows every module links its own static C++ runtime, with its own unwinder: an exception
// thrown by a host callback cannot pass through a plug-in's frames, and the process ends. This
// pins that measured behaviour, which is why the contract forbids throwing host callbacks there
// and why the reference host's callbacks never throw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/plugin_host.h"

namespace kpx::host {
namespace {

KpxBool KPX_CALL ThrowingCheckCallback(const TCheckItem* /*item*/, void* /*user_data*/) {
  throw std::runtime_error("the host gave up");
}

void CallWithThrowingCallback() {
  std::string error;
  const auto markwell =
      LoadedPlugin::Load(std::string(KPX_HOSTILE_PLUGINS) + "/Markwell.kpx", &error);
  if (markwell == nullptr) return;
  const RecordedRegistration* registration = markwell->FindInclusion("check", "TITLE");
  if (registration == nullptr) return;
  const std::u16string content = u"<";
  try {
    registration->check_hook()("TITLE", content.c_str(), &ThrowingCheckCallback, nullptr);
  } catch (...) {
    // Never reached: the plug-in's runtime finds no handler and terminates the process.
    std::exit(0);
  }
  std::exit(0);
}

TEST(ThrowingCallbackDeathTest, EndsTheProcessOnWindows) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Measured under Wine: the plug-in's runtime reports the exception and aborts with status 3.
  EXPECT_EXIT(CallWithThrowingCallback(), ::testing::ExitedWithCode(3),
              "terminate called after throwing an instance of 'std::runtime_error'");
}

}  // namespace
}  // namespace kpx::host

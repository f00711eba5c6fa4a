// POSIX implementation of the host's crash report: signal handlers that write the crash note and
// end the process. Everything a handler does is async-signal-safe (write, _exit, sigaction,
// raise).
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "common/platform.h"

namespace kpx::platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

std::atomic<const char*> g_note{nullptr};
int g_exit_status = 1;

// Room for the handler when the fault is a stack overflow.
alignas(16) char g_signal_stack[64 * 1024];

void OnFatalSignal(int signal_number) {
  const char* note = g_note.load();
  if (note == nullptr) {
    // Not inside a plug-in: the fault takes its ordinary course.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    raise(signal_number);
    return;
  }
  const ssize_t ignored = write(STDERR_FILENO, note, strlen(note));
  static_cast<void>(ignored);
  _exit(g_exit_status);
}

}  // namespace

void InstallCrashReport(int exit_status) {
  g_exit_status = exit_status;
  stack_t stack{};
  stack.ss_sp = g_signal_stack;
  stack.ss_size = sizeof g_signal_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = &OnFatalSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kFatalSignals) sigaction(signal_number, &action, nullptr);
}

const char* SetCrashNote(const char* note) { return g_note.exchange(note); }

}  // namespace kpx::platform

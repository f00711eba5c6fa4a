// Windows implementation of the host's crash report: an unhandled-exception filter (access
// violations and every other structured exception nobody handles) and a SIGABRT handler (the
// C runtime's abort, which a plug-in's own C++ runtime calls when an exception finds no
// handler; the modules share the C runtime's signal table).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// winbase.h keeps a 16-bit era macro of this name; the platform layer declares a function of it.
#undef FreeModule

#include <atomic>
#include <csignal>
#include <cstring>

#include "common/platform.h"

namespace kpx::platform {
namespace {

std::atomic<const char*> g_note{nullptr};
UINT g_exit_status = 1;

// Writes the note and ends the process; false when no note is set.
bool ReportAndEnd() {
  const char* note = g_note.load();
  if (note == nullptr) return false;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), note, static_cast<DWORD>(std::strlen(note)), &written,
            nullptr);
  TerminateProcess(GetCurrentProcess(), g_exit_status);
  return true;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
  return ReportAndEnd() ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal_number) {
  if (ReportAndEnd()) return;
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void InstallCrashReport(int exit_status) {
  g_exit_status = static_cast<UINT>(exit_status);
  SetUnhandledExceptionFilter(&OnUnhandledException);
  std::signal(SIGABRT, &OnAbort);
}

const char* SetCrashNote(const char* note) { return g_note.exchange(note); }

}  // namespace kpx::platform

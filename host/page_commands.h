// The page commands of kpxhost (outline, check, doctype, meta): the editor's side of the hook
// calls, run on real files with the plug-ins that the editor loads.
//
// Each command reads its pages with the document reader (document.h), hands the parts of each
// page to the hooks that the loaded plug-ins registered for them, and maps what the hooks report
// back to lines and columns of the file. doctype and meta can rewrite one range of a page; the
// rest of the file stays byte for byte, and the file is replaced through a temporary file.
//
// Exit statuses: 0 success (for check: no problem), 1 check found problems, 2 an error (an
// unreadable file, an unknown option, a page without the declaration or META tag asked for, a
// text that the 8-bit code page cannot hold, a plug-in that could not be loaded); each error is
// one line on standard error.
#ifndef KPX_HOST_PAGE_COMMANDS_H_
#define KPX_HOST_PAGE_COMMANDS_H_

namespace CLI {
class App;
}

namespace kpx::host {

inline constexpr int kExitProblems = 1;
inline constexpr int kExitPageError = 2;

// Adds the page commands as subcommands of the kpxhost command line. A command runs from its
// own callback and ends a status other than 0 by throwing CLI::RuntimeError(status).
void AddPageCommands(CLI::App& app);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_COMMANDS_H_

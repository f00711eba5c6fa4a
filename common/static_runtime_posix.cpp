// The end of a plug-in module's private copy of the C++ runtime (POSIX builds that link the
// runtime statically, KPX_STATIC_RUNTIME).
//
// When the module is loaded, its copy of the runtime sets aside a pool of about 70 KiB from
// which it can still throw when the heap is exhausted, and it never gives the pool back: a
// shared runtime keeps it for the life of the process. A private copy is unmapped with the
// module, so without this every unload would lose the pool. The runtime's own release function
// frees it once every other destructor of the module has run (a destructor of the lowest
// priority runs after the static destructors), when no code of the module can throw any more.

namespace __gnu_cxx {
// libstdc++: frees the emergency exception pool (the function that leak checkers call at exit).
void __freeres();
}  // namespace __gnu_cxx

namespace {

__attribute__((destructor(101))) void ReleaseRuntimePool() { __gnu_cxx::__freeres(); }

}  // namespace

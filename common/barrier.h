// The exception barrier at the module boundary: the one wrapper through which every function
// that the host or the operating system calls into a module runs (each hook, AutoRegister, the
// module's load and unload steps), and through which the host's own entry points and callbacks
// run when a module calls them.
//
// Barrier<&Body, Failed...>::Call has exactly Body's parameters and calling convention, calls
// Body and hands back its answer. When Body throws anything, Call catches it and answers
// Failed... (the failure answer of that hook), or nothing for a hook without an answer. Nothing
// thrown inside the body ever leaves Call, on any platform: on Windows every module has its own
// C++ runtime and an exception that crosses into another one ends the process.
//
// What a contained failure leaves behind is the body's part of the contract: bodies keep
// everything they hold in owning objects, so the unwinding releases it; bodies report items as
// they find them, so the items already reported stay reported; and bodies write a host buffer in
// one final copy that cannot throw, so the buffer holds its complete new text or what it held.
#ifndef KPX_COMMON_BARRIER_H_
#define KPX_COMMON_BARRIER_H_

#include <type_traits>

#include "common/host_contract.h"

namespace kpx {

template <auto Body, auto... Failed>
struct Barrier;

template <typename Result, typename... Args, Result(KPX_CALL* Body)(Args...), auto... Failed>
struct Barrier<Body, Failed...> {
  static Result KPX_CALL Call(Args... args) noexcept {
    try {
      return Body(args...);
    } catch (...) {
      if constexpr (std::is_void_v<Result>) {
        return;
      } else {
        return Result{Failed...};
      }
    }
  }
};

// The address of the contained form of `Body`, ready for a registration row or a slot.
template <auto Body, auto... Failed>
inline constexpr auto Contained = &Barrier<Body, Failed...>::Call;

}  // namespace kpx

#endif  // KPX_COMMON_BARRIER_H_

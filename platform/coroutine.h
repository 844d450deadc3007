// The C++20 coroutine support types. A standard library that ships them only as the coroutines TS
// (<experimental/coroutine>, as in the browser toolchain's libc++) gets the few the routines use
// written here under the standard names, on the compiler's coroutine builtins: the compiler looks
// for them in std first, and the TS's names are deprecated there and mixing the two is an error.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <cstddef>
#include <memory>
#include <type_traits>
namespace std {

template <class R, class = void>
struct __blaze_coroutine_promise {};
template <class R>
struct __blaze_coroutine_promise<R, void_t<typename R::promise_type> > {
  using promise_type = typename R::promise_type;
};
template <class R, class... Args>
struct coroutine_traits : __blaze_coroutine_promise<R> {};

template <class Promise = void>
class coroutine_handle;

template <>
class coroutine_handle<void> {
 public:
  constexpr coroutine_handle() noexcept = default;
  constexpr coroutine_handle(nullptr_t) noexcept {}
  static coroutine_handle from_address(void* address) noexcept {
    coroutine_handle h;
    h.frame_ = address;
    return h;
  }
  constexpr void* address() const noexcept { return frame_; }
  constexpr explicit operator bool() const noexcept { return frame_ != nullptr; }
  bool done() const { return __builtin_coro_done(frame_); }
  void resume() const { __builtin_coro_resume(frame_); }
  void operator()() const { resume(); }
  void destroy() const { __builtin_coro_destroy(frame_); }

 protected:
  void* frame_ = nullptr;
};

template <class Promise>
class coroutine_handle : public coroutine_handle<> {
 public:
  using coroutine_handle<>::coroutine_handle;
  static coroutine_handle from_address(void* address) noexcept {
    coroutine_handle h;
    h.frame_ = address;
    return h;
  }
  static coroutine_handle from_promise(Promise& promise) noexcept {
    coroutine_handle h;
    h.frame_ = __builtin_coro_promise(std::addressof(promise), alignof(Promise), true);
    return h;
  }
  Promise& promise() const { return *static_cast<Promise*>(__builtin_coro_promise(frame_, alignof(Promise), false)); }
};

struct suspend_never {
  constexpr bool await_ready() const noexcept { return true; }
  constexpr void await_suspend(coroutine_handle<>) const noexcept {}
  constexpr void await_resume() const noexcept {}
};
struct suspend_always {
  constexpr bool await_ready() const noexcept { return false; }
  constexpr void await_suspend(coroutine_handle<>) const noexcept {}
  constexpr void await_resume() const noexcept {}
};

}  // namespace std
#endif

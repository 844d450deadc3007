// The C++20 coroutine support types. A standard library that still ships them only as the
// coroutines TS (<experimental/coroutine>, as in the browser toolchain's libc++) has them brought
// under the standard names, so the routines compile unchanged on every target.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

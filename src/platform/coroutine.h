#pragma once
// The coroutine library under one name: the standard <coroutine> where the library has it,
// its earlier experimental form where it does not yet (the browser build's library).
#if __has_include(<coroutine>)
#include <coroutine>
namespace tg::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace tg::coro
#else
#include <experimental/coroutine>
namespace tg::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace tg::coro
#endif

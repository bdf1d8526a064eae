#pragma once
// The coroutine library types under one name. Some standard libraries the game builds with
// (Emscripten's libc++ among them) still ship them only under std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace cf::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace cf::coro
#else
#include <experimental/coroutine>
namespace cf::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace cf::coro
#endif

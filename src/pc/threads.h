// Whether this build can start threads at all: the page's WebAssembly is
// built without them, so the OPL thread and a capture's extra chips run on
// the caller's thread there.
#pragma once

namespace pc {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsExist = false;
#else
inline constexpr bool kThreadsExist = true;
#endif

}  // namespace pc

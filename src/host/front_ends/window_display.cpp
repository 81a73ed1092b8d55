// Telling a real display from SDL's invisible drivers, and surviving the X
// server going away.
#include "host/front_ends/window_display.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <string_view>

namespace host {

namespace {

std::atomic<bool> g_display_lost{false};

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// SDL_VIDEODRIVER may name several drivers, separated by commas.
bool named(std::string_view list, std::string_view driver) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (same_name(list.substr(0, comma), driver)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// The two Xlib calls, looked up in the Xlib SDL has loaded (SDL loads it
// itself, so retrace does not link it). The IO-error exit handler exists
// from libX11 1.7 on; without it the process ends as Xlib decides.
using IoErrorHandler = int (*)(void*);
using IoErrorExitHandler = void (*)(void*, void*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using SetIoErrorExitHandler = void (*)(void*, IoErrorExitHandler, void*);

int quiet_io_error(void*) {
    g_display_lost = true;
    return 0;
}

// Returning (instead of exiting) leaves the connection marked dead: Xlib
// calls on it return at once from now on.
void keep_running(void*, void*) { g_display_lost = true; }

}  // namespace

std::string refuse_invisible_driver(const char* driver, const char* asked) {
    if (!driver) return "SDL has no video driver";
    const std::string_view d(driver);
    if (!same_name(d, "offscreen") && !same_name(d, "dummy")) return "";
    if (asked && named(asked, d)) return "";
    return "no display was found (SDL offered only its '" + std::string(d) +
           "' driver, which shows nothing; SDL_VIDEODRIVER=" + std::string(d) + " asks for it by name)";
}

void watch_display(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    auto set_handler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    auto set_exit = reinterpret_cast<SetIoErrorExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
    if (set_handler && set_exit) {
        set_handler(quiet_io_error);
        set_exit(info.info.x11.display, keep_running, nullptr);
    }
    dlclose(xlib);
}

bool display_lost() { return g_display_lost; }

}  // namespace host

// The table of last-resort actions a second stop signal runs.
#include "host/session/last_resort.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace host::last_resort {

namespace {

enum class Kind : unsigned char { none, remove_file, remove_folder, kill_process, save };

// A run has at most a few dozen things in flight (one PNG, the WAV, the
// DRO, the video's folder, files and encoders).
constexpr int kSlots = 32;
constexpr size_t kPathRoom = 4096;

struct Slot {
    std::atomic<Kind> kind{Kind::none};
    pid_t pid = -1;
    int folder_fd = AT_FDCWD;
    void (*action)(const void*) = nullptr;
    const void* context = nullptr;
    char path[kPathRoom];
};

Slot slots[kSlots];

// Fills a free slot; its kind is set last, so the handler never sees half of it.
template <typename Fill>
int take(Kind kind, Fill fill) {
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].kind.load() != Kind::none) continue;
        if (!fill(slots[i])) return -1;
        slots[i].kind.store(kind);
        return i;
    }
    return -1;
}

int take_path(Kind kind, const char* path, int folder_fd = AT_FDCWD) {
    return take(kind, [&](Slot& s) {
        const size_t n = std::strlen(path);
        if (n >= kPathRoom) return false;
        std::memcpy(s.path, path, n + 1);
        s.folder_fd = folder_fd;
        return true;
    });
}

}  // namespace

int remove_file(const char* path) { return take_path(Kind::remove_file, path); }
int remove_file_at(int folder_fd, const char* name) { return take_path(Kind::remove_file, name, folder_fd); }
int remove_folder(const char* path) { return take_path(Kind::remove_folder, path); }

int kill_process(pid_t pid) {
    return take(Kind::kill_process, [&](Slot& s) {
        s.pid = pid;
        return true;
    });
}

int save(void (*action)(const void*), const void* context) {
    return take(Kind::save, [&](Slot& s) {
        s.action = action;
        s.context = context;
        return true;
    });
}

void release(int slot) {
    if (slot >= 0 && slot < kSlots) slots[slot].kind.store(Kind::none);
}

void run_all() {
    // Encoders first, so that nothing writes into a folder being removed;
    // saves (a WAV renamed) before the temporaries go; folders last, empty.
    for (Kind kind : {Kind::kill_process, Kind::save, Kind::remove_file, Kind::remove_folder}) {
        for (int i = kSlots - 1; i >= 0; --i) {
            const Slot& s = slots[i];
            if (s.kind.load() != kind) continue;
            switch (kind) {
            case Kind::kill_process: ::kill(s.pid, SIGKILL); break;
            case Kind::save: s.action(s.context); break;
            case Kind::remove_file: ::unlinkat(s.folder_fd, s.path, 0); break;
            case Kind::remove_folder: ::rmdir(s.path); break;
            case Kind::none: break;
            }
        }
    }
}

}  // namespace host::last_resort

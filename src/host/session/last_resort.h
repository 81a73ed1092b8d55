// What a run leaves behind when a second Ctrl-C (or SIGTERM, SIGHUP) ends it
// at once: the signal handler kills the encoders, saves what can be saved
// (a WAV file gets a header that matches the bytes it holds), removes every
// temporary file and folder still registered here, then lets the signal end
// the process.
//
// Only async-signal-safe calls run in the handler (unlink, rmdir, kill and
// what a registered save does), on paths copied in beforehand.
#pragma once

#include <sys/types.h>

namespace host::last_resort {

// Each returns a slot to release() once the thing is gone or kept for good,
// or -1 when the table is full (then nothing is done for it).
int remove_file(const char* path);
// `name` in the folder open as `folder_fd` (wherever the folder is by then).
int remove_file_at(int folder_fd, const char* name);
int remove_folder(const char* path);
int kill_process(pid_t pid);
// `save(context)` runs in the signal handler, after the encoders are killed
// and before the temporaries go; it must be async-signal-safe.
int save(void (*action)(const void* context), const void* context);
void release(int slot);

// Runs every registered action: kills, saves, files, folders. For the
// signal handler.
void run_all();

}  // namespace host::last_resort

// A headless run in this process (in a forked child, since the program's
// state is made for one run): the files it writes are exactly what the
// machine produced.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/front_ends/headless.h"
#include "subprocess.h"
#include "temp_dir.h"

namespace {

host::HeadlessResult run_in_child(const host::Options& options) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const host::HeadlessResult r = host::headless_run(options);
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    host::HeadlessResult r;
    r.exit_code = -1;
    EXPECT_EQ(read(fds[0], &r, sizeof r), ssize_t(sizeof r));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

TEST(HeadlessCount, WritesEveryFrameScannedOutAndEverySample) {
    TempDir dir;
    host::Options o;
    o.front_end = host::FrontEnd::headless;
    o.frames = 50;
    o.png_dir = dir / "f";
    o.wav_path = dir / "s.wav";
    const host::HeadlessResult r = run_in_child(o);
    EXPECT_EQ(r.exit_code, 0);
    // The space bar goes in after frame 50; the program sees it at the end
    // of that pass and shuts down after one more retrace.
    EXPECT_GT(r.frames, 50u);
    EXPECT_LT(r.frames, 55u);
    const std::vector<std::string> names = dir.files("f");
    ASSERT_EQ(names.size(), r.frames);
    EXPECT_EQ(names.front(), "frame-000001.png");
    char last[32];
    std::snprintf(last, sizeof last, "frame-%06llu.png", static_cast<unsigned long long>(r.frames));
    EXPECT_EQ(names.back(), last);
    EXPECT_EQ(read_file(dir / "s.wav").size(), 44 + r.sound_frames * 4);
}

// With a card but nothing that takes its sound the card makes no samples,
// and with nothing that takes the pictures the VGA draws none; what the
// program did (register writes and their times, the timer test among them,
// the frames it waited for) is the same as in a run that records both.
TEST(HeadlessCount, NobodyHearingOrSeeingChangesNothingTheProgramDid) {
    TempDir dir;
    host::Options o;
    o.front_end = host::FrontEnd::headless;
    o.frames = 300;  // past the card detection, into the music
    o.dro_path = dir / "unheard.dro";
    const host::HeadlessResult unheard = run_in_child(o);
    o.dro_path = dir / "heard.dro";
    o.wav_path = dir / "s.wav";
    o.png_dir = dir / "f";
    const host::HeadlessResult heard = run_in_child(o);
    EXPECT_EQ(unheard.exit_code, 0);
    EXPECT_EQ(unheard.sound_frames, 0u);
    EXPECT_GT(heard.sound_frames, 0u);
    EXPECT_EQ(unheard.frames, heard.frames);
    EXPECT_EQ(dir.files("f").size(), heard.frames);
    const std::string writes = read_file(dir / "unheard.dro");
    EXPECT_GT(writes.size(), 500u) << "the music's writes are in it";
    EXPECT_EQ(writes, read_file(dir / "heard.dro"));
}

}  // namespace

// Headless: nothing shown, no pacing; a progress line on long runs.
#include "host/front_ends/headless.h"

#include "host/outputs/file_outputs.h"
#include "host/progress.h"

namespace host {

namespace {

class HeadlessPresenter : public Presenter {
public:
    explicit HeadlessPresenter(uint64_t total_frames) : progress_(total_frames) {}
    void show(const pc::Frame&, uint64_t number) override { progress_.frame(number); }

private:
    ProgressLine progress_;
};

}  // namespace

HeadlessResult headless_run(const Options& options) {
    HeadlessPresenter presenter(options.frames);
    return run_session(options, presenter, file_outputs);
}

int run_headless(const Options& options) { return headless_run(options).exit_code; }

}  // namespace host

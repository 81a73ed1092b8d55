// The scroll text's rules: its codes and their digits, its characters, its
// end; then, as warnings, how it reads on the screen (scroll_script.h): no
// long stretch without anything readable, every fade seen on words, turns
// that do not crowd, sentences short enough to follow.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checker/message.h"

namespace checker {

// The text as the scroller reads it, up to its end code.
struct ScrollTextSummary {
    bool ended = false;           // a Z (or NUL) ends it
    int characters = 0;           // cells it draws (line ends draw a blank)
    std::set<std::string> codes;  // "C0", "S1", ...
    // The state at the end code, from the start-up presets.
    int colour = 2, speed = 1, direction = 1;
};

// Checks `text`; given the set's ColourTables blob, also plays it through
// the scroller's model with those colours for the warnings (skipped when the
// codes are wrong).
ScrollTextSummary check_scroll_text(const std::string& text, Report& report,
                                    const std::vector<uint8_t>* colour_tables = nullptr);

// The readability warnings of a text without errors, with the set's
// ColourTables blob, worked out a number of frames at a time: the page
// spreads them over the time between its frames. check_scroll_text gives
// the same warnings at once.
class ReadabilityCheck {
public:
    ReadabilityCheck(const std::string& text, const std::vector<uint8_t>& colour_tables);
    ~ReadabilityCheck();
    ReadabilityCheck(const ReadabilityCheck&) = delete;
    ReadabilityCheck& operator=(const ReadabilityCheck&) = delete;

    // Plays up to `frames` more frames of the two passes; true once done.
    bool play(int frames);
    bool over() const;
    // The warnings, at their places in the text, once done.
    void report(Report& report) const;

private:
    struct Performance;
    std::string text_;
    std::unique_ptr<Performance> performance_;
};

}  // namespace checker

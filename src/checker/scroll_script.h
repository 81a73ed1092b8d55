// A model of the scroll text's performance, frame by frame: it walks the
// text's codes as the scroller does (speeds, stops, direction, colour sets,
// the fade of the colours) and keeps, for every column of the scroll buffer,
// which byte of the text was drawn there. From it follow what a viewer sees
// in each frame: which characters stand whole in the window, and whether the
// letters can be told from the background. The asset checker judges a scroll
// text by it (scroll_text.h); the program tests hold it to the real scroller
// frame by frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "display/palette.h"
#include "effects/big_font.h"
#include "effects/scroller.h"

namespace scroll_script {

constexpr int kBufferColumns = kScrollBufferColumns;   // 352
constexpr int kWindowFirst = kScrollWindowColumn;      // 16
constexpr int kWindowEnd = kScrollWindowColumn + 320;  // 336
constexpr int kCell = kBigFontGlyphSize;
constexpr int kNoCell = -1;  // a column no fetch has written
constexpr int kFadeFrames = 4;
constexpr int kDistance[] = {0, 1, 2, 4};
constexpr int kFramesPerGlyph[] = {0, 16, 8, 4};
// The direction code for text going left; any other code goes right.
constexpr int kTowardLeft = int(scroll_direction_code::toward_left);
// The mode's frame rate: 25,175,000 dots / (800 x 449) a second.
constexpr double kFramesPerSecond = 25'175'000.0 / (800.0 * 449.0);

using Colours = std::array<int, kScrollerColourCount * 3>;  // 6-bit DAC R, G, B of shades 0-6

// The scroller's state, with the start-up presets.
struct State {
    int position = 0, speed = 1, saved_speed = 0, pause = 0, glyph_frames = 0, direction = 1;
    int colour_set = 2;
    int fade_count = 0;
    Colours colours{};  // the live colours, starting as the strip's background
};

// What one frame shows: the state after the frame's steps and, for each
// buffer column, which column of which character is there: the text offset
// of the byte drawn times 16 plus the glyph column, or kNoCell.
struct Frame {
    int number;  // 1 for the first frame
    State state;
    Colours shown;  // the colours the DAC holds while the frame is shown
    std::array<int, kBufferColumns> cells;
    int fetched = kNoCell;  // the text offset drawn in this frame, if any
};

class Model {
public:
    // `sets` holds the six colour sets as the DAC takes them (6-bit values,
    // as load_palette_tables leaves them): the fade steps by one of these.
    Model(std::string text, const std::vector<uint8_t>& sets) : text_(std::move(text)), sets_(sets) {
        for (int k = 0; k < 3; ++k)
            for (int s = 0; s < kScrollerColourCount; ++s) state_.colours[size_t(3 * s + k)] = sets_[size_t(k)];
        cells_.fill(kNoCell);
    }

    // One pass of the frame loop as far as the scroller is concerned: the
    // fade, then the scroller's step.
    Frame step() {
        Frame f{++frame_, {}, state_.colours, {}, kNoCell};
        fade();
        scroll(f);
        f.state = state_;
        f.cells = cells_;
        return f;
    }

    const std::string& text() const { return text_; }
    int wraps() const { return wraps_; }

private:
    void fade() {
        if (++state_.fade_count != kFadeFrames) return;
        state_.fade_count = 0;
        if (state_.colour_set < 0 || state_.colour_set >= kScrollerColourSetCount) return;
        for (size_t k = 0; k < state_.colours.size(); ++k) {
            const int target = sets_[size_t(state_.colour_set) * state_.colours.size() + k];
            state_.colours[k] += (target > state_.colours[k]) - (target < state_.colours[k]);
        }
    }

    void scroll(Frame& f) {
        if (state_.speed == 0) {
            if (++state_.pause == kScrollStopFrames) {
                state_.pause = 0;
                state_.speed = state_.saved_speed;
            }
            return;
        }
        const int speed = std::min(state_.speed, int(kFastestScrollSpeed));
        shift(kDistance[speed]);
        if (++state_.glyph_frames == kFramesPerGlyph[speed]) fetch(f);
    }

    void shift(int n) {
        if (state_.direction == kTowardLeft) {
            std::copy(cells_.begin() + n, cells_.end(), cells_.begin());
        } else {
            std::copy_backward(cells_.begin(), cells_.end() - n, cells_.end());
        }
    }

    int next_byte() {
        if (state_.position >= int(text_.size())) return 0;
        return uint8_t(text_[size_t(state_.position++)]);
    }

    void fetch(Frame& f) {
        int byte;
        int wraps = 0;
        for (;;) {
            const int at = state_.position;
            byte = next_byte();
            if (byte == 'C') {
                const int set = next_byte() - '0';
                if (set >= 0 && set < kScrollerColourSetCount) state_.colour_set = set;
            } else if (byte == 'S') {
                state_.saved_speed = state_.speed;
                state_.speed = std::min(uint8_t(next_byte() - '0'), kFastestScrollSpeed);
            } else if (byte == 'W') {
                state_.direction = uint8_t(next_byte() - '0');
            } else if (byte == 'Z' || byte == 0) {
                state_.position = 0;
                ++wraps_;
                if (++wraps == 2) {
                    f.fetched = kNoCell;
                    break;
                }
            } else {
                f.fetched = at;
                break;
            }
        }
        state_.glyph_frames = 0;
        const int entry = state_.direction == kTowardLeft ? kRightEntryColumn : kLeftEntryColumn;
        for (int j = 0; j < kCell; ++j)
            cells_[size_t(entry + j)] = f.fetched == kNoCell ? kNoCell : f.fetched * kCell + j;
    }

    std::string text_;
    std::vector<uint8_t> sets_;
    State state_;
    std::array<int, kBufferColumns> cells_;
    int frame_ = 0;
    int wraps_ = 0;
};

// ------------------------------------------------------------ what is seen

inline bool has_ink(char c) {
    const std::string map = BigFontCharMap;
    return c != ' ' && map.find(c) != std::string::npos && c != '\0';
}

// The text offsets of the characters with ink that stand whole (all 16
// columns) in the window, left to right.
inline std::vector<int> whole_characters(const Frame& f, const std::string& text) {
    std::vector<int> out;
    for (int x = kWindowFirst; x + kCell <= kWindowEnd; ++x) {
        const int first = f.cells[size_t(x)];
        if (first == kNoCell || first % kCell != 0 || !has_ink(text[size_t(first / kCell)])) continue;
        if (f.cells[size_t(x + kCell - 1)] == first + kCell - 1) out.push_back(first / kCell);
    }
    return out;
}

// The text offsets of characters with ink that show at least one column.
inline std::vector<int> visible_characters(const Frame& f, const std::string& text) {
    std::vector<int> out;
    for (int x = kWindowFirst; x < kWindowEnd; ++x) {
        if (f.cells[size_t(x)] == kNoCell) continue;
        const int id = f.cells[size_t(x)] / kCell;
        if (has_ink(text[size_t(id)]) && (out.empty() || out.back() != id)) out.push_back(id);
    }
    return out;
}

// How far the brightest shade stands from the strip's background: the
// distances of the 6-bit components, summed.
inline int contrast(const Colours& c) {
    int best = 0;
    for (int s = 1; s < kScrollerColourCount; ++s) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += std::abs(c[size_t(3 * s + k)] - c[size_t(k)]);
        best = std::max(best, d);
    }
    return best;
}

// Letters can be read when their brightest shade is at least this far from
// the background: a third of the way from the background (4, 16, 12) to
// white (63, 63, 63).
constexpr int kReadableContrast = (59 + 47 + 51) / 3;

inline bool readable(const Frame& f, const std::string& text) {
    return contrast(f.shown) >= kReadableContrast && !whole_characters(f, text).empty();
}

// Frames from the start until the text has been read through twice, so that
// what happens across the end and the start is seen as well.
inline std::vector<Frame> two_passes(Model& m) {
    std::vector<Frame> frames;
    while (m.wraps() < 2 && frames.size() < 1'000'000) frames.push_back(m.step());
    return frames;
}

// A piece of the text around an offset, for messages.
inline std::string around(const std::string& text, int at) {
    const int from = std::max(0, at - 20);
    std::string s = text.substr(size_t(from), 40);
    std::replace(s.begin(), s.end(), '\n', ' ');
    return "\"" + s + "\"";
}

// ------------------------------------------------------------ the rules

// The faults a rule finds, each once: the frames run through the text twice,
// and a fault that starts at the same offset of the text in both passes is
// the same fault.
// A fault at a byte of the text (the position the scroller had reached).
struct Fault {
    int at;
    std::string what;
};

class Faults {
public:
    void add(int at, std::string what) {
        if (seen_.insert(at).second) list_.push_back({at, std::move(what)});
    }
    const std::vector<Fault>& list() const { return list_; }

private:
    std::set<int> seen_;
    std::vector<Fault> list_;
};

inline std::string when(const Frame& f) {
    return "frame " + std::to_string(f.number) + " (" + std::to_string(int(f.number / kFramesPerSecond)) + " s)";
}

// Nothing readable for at most this long; a stop that holds a word counts as
// readable, since the word is there to be read.
constexpr int kLongestBlankFrames = 210;  // 3 s

// The stretches without anything readable, as the first frame of each and
// its length in frames.
struct Stretch {
    size_t first;
    int frames;
};

inline std::vector<Stretch> blank_stretches(const std::vector<Frame>& frames, const std::string& text) {
    std::vector<Stretch> out;
    size_t start = 0;
    for (size_t i = 0; i <= frames.size(); ++i) {
        if (i < frames.size() && !readable(frames[i], text)) continue;
        if (i > start) out.push_back({start, int(i - start)});
        start = i + 1;
    }
    return out;
}

inline std::vector<Fault> long_blank_stretches(const std::vector<Frame>& frames, const std::string& text) {
    Faults faults;
    for (const Stretch& s : blank_stretches(frames, text)) {
        const Frame& f = frames[s.first];
        if (s.frames > kLongestBlankFrames)
            faults.add(f.state.position, "nothing readable from " + when(f) + " for " + std::to_string(s.frames) +
                                             " frames, near " + around(text, f.state.position));
    }
    return faults.list();
}

// Every change of colour set is seen on letters: from the frame that reads
// the code until the colours have reached the set, a character stands whole
// in the window (for the set that hides the text: the words it hides).
inline std::vector<Fault> fades_without_words(const std::vector<Frame>& frames, const std::string& text,
                                              const std::vector<uint8_t>& sets) {
    Faults faults;
    for (size_t i = 1; i < frames.size(); ++i) {
        const int set = frames[i].state.colour_set;
        if (set == frames[i - 1].state.colour_set) continue;
        for (size_t j = i; j < frames.size(); ++j) {
            if (frames[j].state.colour_set != set) break;
            if (whole_characters(frames[j], text).empty()) {
                faults.add(frames[i].state.position, "the fade to colour set " + std::to_string(set) + " read at " +
                                                         when(frames[i]) + " has no word on the screen at " +
                                                         when(frames[j]) + ", near " +
                                                         around(text, frames[i].state.position));
                break;
            }
            bool reached = true;
            for (size_t k = 0; k < frames[j].shown.size(); ++k)
                reached = reached && frames[j].shown[k] == sets[size_t(set) * frames[j].shown.size() + k];
            if (reached) break;
        }
    }
    return faults.list();
}

// When the direction changes, the characters on the screen turn round and
// leave; the text that follows enters only once the last of them has gone,
// so that the two never run into each other.
inline std::vector<Fault> crowded_turns(const std::vector<Frame>& frames, const std::string& text) {
    Faults faults;
    for (size_t i = 1; i < frames.size(); ++i) {
        if ((frames[i].state.direction == kTowardLeft) == (frames[i - 1].state.direction == kTowardLeft)) continue;
        const std::vector<int> old = visible_characters(frames[i], text);
        for (size_t j = i + 1; j < frames.size(); ++j) {
            const std::vector<int> now = visible_characters(frames[j], text);
            bool old_left = false, new_came = false;
            for (int id : now) (std::find(old.begin(), old.end(), id) != old.end() ? old_left : new_came) = true;
            if (!old_left) break;
            if (new_came) {
                faults.add(frames[i].state.position, "after the turn at " + when(frames[i]) +
                                                         " new text meets the old at " + when(frames[j]) + ", near " +
                                                         around(text, frames[i].state.position));
                break;
            }
        }
    }
    return faults.list();
}

// A sentence can be followed while it passes: from its first character to
// its last it takes at most this long on the screen. A sentence ends at a
// full stop, '!', '?' or the ellipsis ('~' in the big font).
constexpr int kLongestSentenceFrames = 15 * 70;

inline std::vector<Fault> long_sentences(const std::vector<Frame>& frames, const std::string& text) {
    Faults faults;
    const size_t end = std::min(text.find('Z'), text.find('\0'));
    int first = -1, letters = 0;
    std::vector<int> fetched_at(text.size(), -1);
    for (const Frame& f : frames)
        if (f.fetched != kNoCell && fetched_at[size_t(f.fetched)] < 0) fetched_at[size_t(f.fetched)] = f.number;
    for (size_t k = 0; k < end; ++k) {
        const char c = text[k];
        if (fetched_at[k] < 0) continue;  // a code or its digit
        if (first < 0 && has_ink(c)) first = int(k);
        letters += c >= 'a' && c <= 'z';
        if ((c == '.' || c == '!' || c == '?' || c == '~') && first >= 0) {
            const int frames_taken = fetched_at[k] - fetched_at[size_t(first)];
            if (letters > 1 && frames_taken > kLongestSentenceFrames)
                faults.add(int(k), "a sentence takes " + std::to_string(frames_taken / 70) +
                                       " s to pass: " + around(text, int(k)));
            first = -1;
            letters = 0;
        }
    }
    return faults.list();
}

}  // namespace scroll_script

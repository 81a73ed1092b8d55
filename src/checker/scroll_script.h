// A model of the scroll text's performance, frame by frame: it walks the
// text's codes as the scroller does (speeds, stops, direction, colour sets,
// the fade of the colours) and keeps, for every column of the scroll buffer,
// which byte of the text was drawn there. From it follow what a viewer sees
// in each frame: which characters stand whole in the window, and whether the
// letters can be told from the background. The asset checker judges a scroll
// text by it (scroll_text.h); the page's maker restarts a text from a place
// in it with the state the model's codes give there (played_from); the
// program tests hold it to the real scroller frame by frame.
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

// The codes: C, S and W, each with the byte after it as its digit.
inline bool is_code(int byte) { return byte == 'C' || byte == 'S' || byte == 'W'; }

// What a code does to the state: C picks a colour set (a digit without one
// leaves it), S keeps the speed for the end of a stop and sets a new one
// (the fastest for a larger digit), W sets the direction.
inline void apply_code(State& s, int code, int digit) {
    if (code == 'C') {
        const int set = digit - '0';
        if (set >= 0 && set < kScrollerColourSetCount) s.colour_set = set;
    } else if (code == 'S') {
        s.saved_speed = s.speed;
        s.speed = std::min(uint8_t(digit - '0'), kFastestScrollSpeed);
    } else {
        s.direction = uint8_t(digit - '0');
    }
}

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
    const std::vector<uint8_t>& sets() const { return sets_; }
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
            if (is_code(byte)) {
                apply_code(state_, byte, next_byte());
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
    static const std::array<bool, 256> ink = [] {
        std::array<bool, 256> t{};
        for (const char* m = BigFontCharMap; *m; ++m) t[uint8_t(*m)] = *m != ' ';
        return t;
    }();
    return ink[uint8_t(c)];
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

// A piece of the text around an offset, for messages.
inline std::string around(const std::string& text, int at) {
    const int from = std::max(0, at - 20);
    std::string s = text.substr(size_t(from), 40);
    std::replace(s.begin(), s.end(), '\n', ' ');
    return "\"" + s + "\"";
}

// ------------------------------------------------------------ the rules
//
// Each rule is shown the frames one by one, in order, as the model makes
// them, and keeps only what it still needs: running counts, the frame a
// stretch began at, the characters of a turn still on the screen. Two passes
// of a long text are a hundred thousand frames; none of them is kept.

// A fault at a byte of the text (the position the scroller had reached).
struct Fault {
    int at;
    std::string what;
};

// The faults a rule finds, each once: the frames run through the text twice,
// and a fault that starts at the same offset of the text in both passes is
// the same fault.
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

inline std::string when(int frame_number) {
    return "frame " + std::to_string(frame_number) + " (" + std::to_string(int(frame_number / kFramesPerSecond)) +
           " s)";
}

// A frame as the rules name it: its number and the position the scroller
// had reached.
struct Moment {
    int number = 0;
    int position = 0;
    explicit Moment(const Frame& f) : number(f.number), position(f.state.position) {}
    Moment() = default;
};

// Nothing readable for at most this long; a stop that holds a word counts as
// readable, since the word is there to be read.
constexpr int kLongestBlankFrames = 210;  // 3 s

// A stretch without anything readable: its first frame and its length.
struct Stretch {
    Moment first;
    int frames = 0;
};

class LongBlankStretches {
public:
    explicit LongBlankStretches(const std::string& text) : text_(text) {}

    void see(const Frame& f) {
        if (!readable(f, text_)) {
            if (current_.frames++ == 0) current_.first = Moment(f);
            return;
        }
        close();
    }
    // After the last frame.
    void finish() { close(); }

    const std::vector<Fault>& faults() const { return faults_.list(); }
    const Stretch& longest() const { return longest_; }

private:
    void close() {
        if (current_.frames == 0) return;
        if (current_.frames > longest_.frames) longest_ = current_;
        if (current_.frames > kLongestBlankFrames)
            faults_.add(current_.first.position, "nothing readable from " + when(current_.first.number) + " for " +
                                                     std::to_string(current_.frames) + " frames, near " +
                                                     around(text_, current_.first.position));
        current_ = {};
    }

    const std::string& text_;
    Stretch current_, longest_;
    Faults faults_;
};

// Every change of colour set is seen on letters: from the frame that reads
// the code until the colours have reached the set, a character stands whole
// in the window (for the set that hides the text: the words it hides). A
// fade ends when the next change begins, so one is followed at a time.
class FadesWithoutWords {
public:
    FadesWithoutWords(const std::string& text, const std::vector<uint8_t>& sets) : text_(text), sets_(sets) {}

    void see(const Frame& f) {
        const int set = f.state.colour_set;
        if (seen_any_ && set != last_set_) fade_ = {true, Moment(f)};
        seen_any_ = true;
        last_set_ = set;
        if (!fade_.open) return;
        if (whole_characters(f, text_).empty()) {
            faults_.add(fade_.start.position, "the fade to colour set " + std::to_string(set) + " read at " +
                                                  when(fade_.start.number) + " has no word on the screen at " +
                                                  when(f.number) + ", near " + around(text_, fade_.start.position));
            fade_.open = false;
            return;
        }
        bool reached = true;
        for (size_t k = 0; k < f.shown.size(); ++k)
            reached = reached && f.shown[k] == sets_[size_t(set) * f.shown.size() + k];
        if (reached) fade_.open = false;
    }
    void finish() {}

    const std::vector<Fault>& faults() const { return faults_.list(); }

private:
    // The fade under way: while it is open, every frame since its start has
    // had its set.
    struct Fade {
        bool open = false;
        Moment start;
    };

    const std::string& text_;
    const std::vector<uint8_t>& sets_;
    bool seen_any_ = false;
    int last_set_ = 0;
    Fade fade_;
    Faults faults_;
};

// When the direction changes, the characters on the screen turn round and
// leave; the text that follows enters only once the last of them has gone,
// so that the two never run into each other. Turns follow each other faster
// than their characters leave, so several are followed at once; their
// faults are counted in the order of the turns.
class CrowdedTurns {
public:
    explicit CrowdedTurns(const std::string& text) : text_(text) {}

    void see(const Frame& f) {
        const bool left = f.state.direction == kTowardLeft;
        if (!turns_.empty()) {
            const std::vector<int> now = visible_characters(f, text_);
            for (Turn& t : turns_) {
                if (t.done) continue;
                bool old_left = false, new_came = false;
                for (int id : now)
                    (std::find(t.old.begin(), t.old.end(), id) != t.old.end() ? old_left : new_came) = true;
                if (!old_left) {
                    t.done = true;
                } else if (new_came) {
                    t.done = true;
                    t.fault = "after the turn at " + when(t.start.number) + " new text meets the old at " +
                              when(f.number) + ", near " + around(text_, t.start.position);
                }
            }
            settle();
        }
        if (seen_any_ && left != last_left_) turns_.push_back({Moment(f), visible_characters(f, text_), false, {}});
        seen_any_ = true;
        last_left_ = left;
    }
    void finish() {
        for (Turn& t : turns_) t.done = true;
        settle();
    }

    const std::vector<Fault>& faults() const { return faults_.list(); }

private:
    struct Turn {
        Moment start;
        std::vector<int> old;  // the characters on the screen as it turned
        bool done = false;
        std::string fault;  // empty for none
    };

    // The turns judged, the earliest first, pass their faults on.
    void settle() {
        while (!turns_.empty() && turns_.front().done) {
            if (!turns_.front().fault.empty()) faults_.add(turns_.front().start.position, turns_.front().fault);
            turns_.erase(turns_.begin());
        }
    }

    const std::string& text_;
    bool seen_any_ = false;
    bool last_left_ = false;
    std::vector<Turn> turns_;
    Faults faults_;
};

// A sentence can be followed while it passes: from its first character to
// its last it takes at most this long on the screen. A sentence ends at a
// full stop, '!', '?' or the ellipsis ('~' in the big font). The rule keeps
// the frame each byte of the text was first drawn in.
constexpr int kLongestSentenceFrames = 15 * 70;

class LongSentences {
public:
    explicit LongSentences(const std::string& text) : text_(text), fetched_at_(text.size(), -1) {}

    void see(const Frame& f) {
        if (f.fetched != kNoCell && fetched_at_[size_t(f.fetched)] < 0) fetched_at_[size_t(f.fetched)] = f.number;
    }
    void finish() {
        const size_t end = std::min(text_.find('Z'), text_.find('\0'));
        int first = -1, letters = 0;
        for (size_t k = 0; k < end; ++k) {
            const char c = text_[k];
            if (fetched_at_[k] < 0) continue;  // a code or its digit
            if (first < 0 && has_ink(c)) first = int(k);
            letters += c >= 'a' && c <= 'z';
            if ((c == '.' || c == '!' || c == '?' || c == '~') && first >= 0) {
                const int frames_taken = fetched_at_[k] - fetched_at_[size_t(first)];
                if (letters > 1 && frames_taken > kLongestSentenceFrames)
                    faults_.add(int(k), "a sentence takes " + std::to_string(frames_taken / 70) +
                                            " s to pass: " + around(text_, int(k)));
                first = -1;
                letters = 0;
            }
        }
    }

    const std::vector<Fault>& faults() const { return faults_.list(); }

private:
    const std::string& text_;
    std::vector<int> fetched_at_;
    Faults faults_;
};

// ------------------------------------------------------------ a performance

// The text played from the start until it has been read through twice, so
// that what happens across the end and the start is seen as well, each
// frame shown to every rule and then dropped. It goes on in steps of a given
// number of frames, for a caller that must not wait for all of them at once.
class Performance {
public:
    // Frames enough for two passes of any text the scroller can hold.
    static constexpr int kMostFrames = 1'000'000;

    Performance(std::string text, const std::vector<uint8_t>& sets)
        : model_(std::move(text), sets),
          blank_(model_.text()),
          fades_(model_.text(), model_.sets()),
          turns_(model_.text()),
          sentences_(model_.text()) {}
    Performance(const Performance&) = delete;
    Performance& operator=(const Performance&) = delete;

    // Plays up to `frames` more frames; true once the two passes are over.
    bool play(int frames) {
        for (; frames > 0 && !over(); --frames) {
            const Frame f = model_.step();
            ++frames_;
            blank_.see(f);
            fades_.see(f);
            turns_.see(f);
            sentences_.see(f);
            if (over()) {
                blank_.finish();
                fades_.finish();
                turns_.finish();
                sentences_.finish();
            }
        }
        return over();
    }
    void play_through() { play(kMostFrames); }

    bool over() const { return model_.wraps() >= 2 || frames_ >= kMostFrames; }
    int frames() const { return frames_; }
    const std::string& text() const { return model_.text(); }

    // Each rule's faults, once the performance is over.
    const LongBlankStretches& blank_stretches() const { return blank_; }
    const std::vector<Fault>& fades_without_words() const { return fades_.faults(); }
    const std::vector<Fault>& crowded_turns() const { return turns_.faults(); }
    const std::vector<Fault>& long_sentences() const { return sentences_.faults(); }

private:
    Model model_;
    LongBlankStretches blank_;
    FadesWithoutWords fades_;
    CrowdedTurns turns_;
    LongSentences sentences_;
    int frames_ = 0;
};

// ------------------------------------------------------------ a place in the text

// Where the scroller's reading ends: the end code (or NUL), or the end of
// the text. A code's digit is never taken for the end.
inline size_t played_end(const std::string& text) {
    size_t end = 0;
    while (end < text.size() && text[end] != 'Z' && text[end] != '\0') end += is_code(uint8_t(text[end])) ? 2 : 1;
    return std::min(end, text.size());
}

// The state the scroller is in as it comes to byte `offset` of the text (a
// character or a code, before the end), having come to the start with the
// state `from`: the codes before the offset applied in order, and a stop
// one of them began over once the character after it has been drawn (a
// stop holds the scroller between two fetches).
inline State state_at(const std::string& text, size_t offset, State from) {
    for (size_t k = 0; k < offset && k < text.size();) {
        if (is_code(uint8_t(text[k]))) {
            apply_code(from, uint8_t(text[k]), k + 1 < text.size() ? uint8_t(text[k + 1]) : 0);
            k += 2;
            continue;
        }
        if (from.speed == 0) from.speed = from.saved_speed;
        ++k;
    }
    from.position = int(offset);
    return from;
}

// The text to play for a performance that begins at byte `offset` (a
// character or a code, before the end; 0 for the start) as the text's own
// would go on from there. A place among codes means where they begin: the
// scroller reads them in one fetch with the character after them. The text
// is: codes that give the scroller the colour set, speed and direction the
// text before that place leaves it in, the text from there to its end, the
// text before, and the end. A setting the text before does not decide is
// left alone, so that it comes from the start-up state the first time and
// from the end of the text after each wrap, as in the text's own
// performance; which are decided shows by reading to the place from two
// different states.
inline std::string played_from(const std::string& text, size_t offset) {
    const size_t end = played_end(text);
    if (offset >= end) return text;
    size_t place = 0;  // where the codes before `offset` begin
    for (size_t k = 0; k < offset;) {
        if (is_code(uint8_t(text[k]))) {
            k += 2;
        } else {
            place = ++k;
        }
    }
    if (place == 0) return text;
    State other;  // a state no code sets
    other.colour_set = -1;
    other.direction = 0;
    other.speed = kFastestScrollSpeed + 1;
    const State a = state_at(text, place, State()), b = state_at(text, place, other);
    const auto code = [](char c, int n) { return std::string{c, char('0' + n)}; };
    std::string codes;
    if (a.colour_set == b.colour_set) codes += code('C', a.colour_set);
    if (a.direction == b.direction) codes += code('W', a.direction);
    // Between two fetches a stop is over: a speed of 0 is one that a stop
    // ends in, and the stop then holds the scroller for good.
    if (a.speed == b.speed) codes += a.speed != 0 ? code('S', a.speed) : "S0S0";
    std::string played = codes + text.substr(place, end - place) + text.substr(0, place) + "Z";
    // The scroller counts its place in 16 bits.
    return played.size() <= 0xFFFF ? played : text;
}

}  // namespace scroll_script

#include "checker/scroll_text.h"

#include "checker/colours.h"
#include "checker/scroll_script.h"
#include "effects/big_font.h"

namespace checker {

namespace {

constexpr size_t kLongestText = 0xFFFF;  // the scroller's position is 16 bits

std::string shown(uint8_t b) {
    if (b >= 0x20 && b < 0x7F) return std::string("'") + char(b) + "'";
    return "byte " + std::to_string(int(b));
}

// What a code's byte may be, and what it means.
const char* allowed_digits(uint8_t code) {
    switch (code) {
    case 'C': return "012345";
    case 'S': return "0123";
    default: return "12";
    }
}

const char* code_meaning(uint8_t code) {
    switch (code) {
    case 'C': return "C takes a colour set 0-5";
    case 'S': return "S takes a speed 0-3 (0 stops for a while)";
    default: return "W takes a direction, 1 (toward the left) or 2 (toward the right)";
    }
}

// "a-z, 0-9 and the blank, . , - ..." from the font's character map.
std::string font_characters() {
    std::string marks;
    for (const char* c = BigFontCharMap; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == ' ')) marks += std::string(" ") + *c;
    return "a-z, 0-9, the blank and" + marks;
}

}  // namespace

// The scroller reads the text up to its end code; the model plays that
// part, ended by a Z, with the set's colours.
struct ReadabilityCheck::Performance : scroll_script::Performance {
    Performance(const std::string& text, const std::vector<uint8_t>& colour_tables)
        : scroll_script::Performance(text.substr(0, std::min(text.find('Z'), text.find('\0'))) + "Z",
                                     scroller_colour_sets(colour_tables)) {}
};

ReadabilityCheck::ReadabilityCheck(const std::string& text, const std::vector<uint8_t>& colour_tables)
    : text_(text), performance_(std::make_unique<Performance>(text, colour_tables)) {}

ReadabilityCheck::~ReadabilityCheck() = default;

bool ReadabilityCheck::play(int frames) { return performance_->play(frames); }

bool ReadabilityCheck::over() const { return performance_->over(); }

void ReadabilityCheck::report(Report& report) const {
    auto warn = [&](const std::vector<scroll_script::Fault>& faults) {
        for (const scroll_script::Fault& f : faults) report.warning_in(text_, size_t(f.at), f.what);
    };
    warn(performance_->blank_stretches().faults());
    warn(performance_->fades_without_words());
    warn(performance_->crowded_turns());
    warn(performance_->long_sentences());
}

ScrollTextSummary check_scroll_text(const std::string& text, Report& report,
                                    const std::vector<uint8_t>* colour_tables) {
    ScrollTextSummary r;
    if (text.size() > kLongestText) {
        report.error("the text is " + std::to_string(text.size()) + " bytes, " +
                     std::to_string(text.size() - kLongestText) + " more than the scroller's " +
                     std::to_string(kLongestText));
        return r;
    }
    const std::string map = BigFontCharMap;
    bool ink = false;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const uint8_t b = uint8_t(text[i]);
        if (b == 'Z' || b == 0) {
            r.ended = true;
            break;
        }
        if (b == 'C' || b == 'S' || b == 'W') {
            if (i + 1 == text.size()) {
                report.error_in(text, i, std::string(1, char(b)) + " at the end of the file has no digit");
                break;
            }
            const uint8_t d = uint8_t(text[++i]);
            r.codes.insert(std::string(1, char(b)) + char(d));
            if (std::string(allowed_digits(b)).find(char(d)) == std::string::npos) {
                report.error_in(text, i, std::string(code_meaning(b)) + ", not " + shown(d));
                continue;
            }
            if (b == 'C') r.colour = d - '0';
            if (b == 'S' && d != '0') r.speed = d - '0';
            if (b == 'W') r.direction = d - '0';
            continue;
        }
        if (b == '\n' || b == '\r') {
            r.characters += b == '\n';  // a line end shows as a blank cell
            continue;
        }
        if (map.find(char(b)) == std::string::npos) {
            report.error_in(
                text, i,
                shown(b) + " is not in the big font, which has " + font_characters() + "; the codes are C, S, W and Z");
            continue;
        }
        ink = ink || b != ' ';
        ++r.characters;
    }
    if (!r.ended) report.warning_in(text, text.size(), "no Z: the text ends where the file does");
    if (!ink) report.error_in(text, 0, "the text shows nothing: it needs at least one letter before its end");
    if (colour_tables && !report.has_errors()) {
        ReadabilityCheck check(text, *colour_tables);
        check.play(scroll_script::Performance::kMostFrames);
        check.report(report);
    }
    return r;
}

}  // namespace checker

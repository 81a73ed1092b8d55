/*
 * Checks a module's bytes from the outside in: its size, then the order list as it would be
 * played, then the cells of its whole patterns. The size tests return early because the later
 * checks index the instruments and the order list without testing bounds again. The number of
 * whole patterns, worked out once, is the limit for both later checks. Errors carry the byte
 * offset of the entry or cell at fault.
 */
#include "checker/module.h"

#include <string>

#include "music/kit/song.h"

namespace checker {

namespace {

constexpr uint8_t kOrderJump = 0x80;  // bit 7: jump to position (entry - 80h)
constexpr uint8_t kOrderEnd = 0xFF;
constexpr uint8_t kLastJumpTarget = 48;  // the kit restarts the song at targets past it
constexpr uint8_t kLastNote = 96;
constexpr uint8_t kPause = 0x7F;
constexpr uint8_t kInstrumentChange = 0x80;
constexpr size_t kLongestModule = 0xFFFF;  // one segment
constexpr int kChannels = kit::kRowSize / kit::kCellSize;

// Shows the low byte alone, in two digits: 176 gives "B0h".
std::string hex(int v) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string(1, digits[(v >> 4) & 15]) + digits[v & 15] + "h";
}

// The instrument must be 0-127, or the index runs past the table; the caller tests bit 7 first.
bool instrument_defined(const std::vector<uint8_t>& m, int instrument) {
    for (int k = 0; k < kit::kInstrumentSize; ++k)
        if (m[size_t(instrument * kit::kInstrumentSize + k)]) return true;
    return false;
}

// The entry at a position must be a pattern of the module.
void check_pattern_entry(const std::vector<uint8_t>& m, size_t patterns, int position, Report& report,
                         const std::string& why) {
    // Used for plain entries and for the targets of jumps. The reason is put into the jump message
    // alone, so a plain entry, whose bit 7 is clear, passes an empty one.
    const long at = kit::kOrderListOffset + position;
    const uint8_t entry = m[size_t(at)];
    if (entry & kOrderJump)
        report.error_at_byte(at, why + " position " + std::to_string(position) + " holds the jump " + hex(entry) +
                                     ", which the kit plays as a pattern no module holds (64 silent rows)");
    else if (entry >= patterns)
        report.error_at_byte(at, "position " + std::to_string(position) + " plays pattern " + std::to_string(entry) +
                                     "; the module holds " + std::to_string(patterns) + " (0-" +
                                     std::to_string(patterns - 1) + ")");
}

// Follows the list from position 0 and stops where playing would leave it, so entries after the
// end mark or after a jump are not checked unless the jump leads to them.
void check_order(const std::vector<uint8_t>& m, size_t patterns, Report& report) {
    for (int p = 0; p < kit::kOrderListLength; ++p) {
        const long at = kit::kOrderListOffset + p;
        const uint8_t entry = m[size_t(at)];
        // FFh has bit 7 set too, so it must be told apart before the jump test.
        if (entry == kOrderEnd) {
            if (p == 0) report.error_at_byte(at, "the order list is empty: position 0 must hold a pattern");
            return;
        }
        if (!(entry & kOrderJump)) {
            check_pattern_entry(m, patterns, p, report, "");
            continue;
        }
        if (p == 0) {
            report.error_at_byte(at, "position 0 holds the jump " + hex(entry) + "; the song starts with a pattern");
            return;
        }
        // 85h leads to position 5.
        const int target = entry & 0x7F;
        if (target > kLastJumpTarget) {
            report.error_at_byte(at, "the jump " + hex(entry) + " leads to position " + std::to_string(target) +
                                         "; jumps lead to positions 0-" + std::to_string(kLastJumpTarget) +
                                         " (FFh ends the list)");
            return;
        }
        // The target must hold a pattern itself: another jump or the end mark there is an error.
        check_pattern_entry(m, patterns, target, report, "the jump " + hex(entry) + " leads to a jump:");
        return;  // a jump ends what is played
    }
}

// Goes through each whole pattern, played or not, and stops at the first bad cell, so a damaged
// module does not give thousands of messages.
void check_cells(const std::vector<uint8_t>& m, size_t patterns, Report& report) {
    for (size_t p = 0; p < patterns; ++p)
        for (int row = 0; row < kit::kRowsPerPattern; ++row)
            for (int ch = 0; ch < kChannels; ++ch) {
                // Pattern 1, row 2, channel 3 lies 1152 + 36 + 6 = 1194 bytes after the first
                // pattern's start.
                const long at =
                    kit::kPatternsOffset + long(p) * kit::kPatternSize + row * kit::kRowSize + ch * kit::kCellSize;
                const uint8_t note = m[size_t(at)], effect = m[size_t(at + 1)];
                const std::string where = "pattern " + std::to_string(p) + " row " + std::to_string(row) + " channel " +
                                          std::to_string(ch) + ": ";
                if (note == kInstrumentChange) {
                    // In an instrument change the second byte is the instrument's number. Bit 7 is
                    // tested first, as a number above 127 would index past the instruments.
                    if (effect & 0x80 || !instrument_defined(m, effect & 0x7F)) {
                        report.error_at_byte(at + 1, where + "instrument " + std::to_string(effect) +
                                                         " is not defined (all its 12 bytes are 0)");
                        return;
                    }
                } else if (note > kLastNote && note != kPause) {
                    // Notes 61h-7Eh and 81h-FFh end here; 0 passes.
                    report.error_at_byte(at, where + "note " + hex(note) + "; notes are 01h-60h, 7Fh a pause, " +
                                                 "80h an instrument change");
                    return;
                }
            }
}

}  // namespace

void check_module(const std::vector<uint8_t>& m, Report& report) {
    const size_t first_pattern_end = kit::kPatternsOffset + kit::kPatternSize;
    if (m.size() > kLongestModule) {
        report.error("the module is " + std::to_string(m.size()) + " bytes, " +
                     std::to_string(m.size() - kLongestModule) + " more than one segment (" +
                     std::to_string(kLongestModule) + ")");
        return;
    }
    // From here on there is at least one whole pattern, so "patterns - 1" in the messages cannot
    // wrap below 0.
    if (m.size() < first_pattern_end) {
        report.error("the module is " + std::to_string(m.size()) + " bytes; instruments, order list and one " +
                     "pattern take " + std::to_string(first_pattern_end));
        return;
    }
    // A remainder is an error but does not end the check: with 100 bytes over, the message points
    // 100 bytes before the end and the whole patterns are still looked at.
    const size_t over = (m.size() - kit::kPatternsOffset) % kit::kPatternSize;
    if (over)
        report.error_at_byte(long(m.size() - over), "the last pattern is cut short: " + std::to_string(over) +
                                                        " bytes past the last whole pattern of " +
                                                        std::to_string(kit::kPatternSize));
    const size_t patterns = (m.size() - kit::kPatternsOffset) / kit::kPatternSize;
    check_order(m, patterns, report);
    check_cells(m, patterns, report);
}

}  // namespace checker

/*
 * Parses the colour text row by row into one blob of three-byte colours, each table at its fixed
 * offset, so the tables may come in any order. A heading closes the table before it and opens its
 * own; the rows after it fill that table by a running count. Errors are reported and the scan goes
 * on, so one run can name several; the blob is given out when the report holds no error. A second
 * function takes the scroller's sets back out of such a blob, scaled for the DAC.
 */
#include "checker/colours.h"

#include <array>

#include "control/colour_tables.h"

namespace checker {

namespace {

struct Table {
    const char* name;
    uint16_t offset;  // in the blob
    uint16_t colours;
    const char* made_of;  // what the count is, for the message
};

constexpr uint16_t kSetColours = kScrollerColourCount;
// A table's place in this list is also its index in counts and header_line. The last field repeats
// the counts in words for the messages, so it has to change along with the constants.
const Table kTables[] = {
    {"scroller", colour_tables::kScrollerSets, kScrollerColourSetCount* kSetColours, "6 sets of 7"},
    {"text", colour_tables::kText, kTextColourCount, "6 lines of 7 glyph rows"},
    {"dots", colour_tables::kDots, kDotColourCount, "one for each speed class"},
    {"logo", colour_tables::kLogo, kLogoColourCount, "the picture's values 0-31"},
    {"emblem", colour_tables::kEmblem, kEmblemColourCount, "the drawing's digits 1-6"},
};
constexpr int kTableCount = int(sizeof kTables / sizeof kTables[0]);
constexpr uint8_t kLargest = 15;
// The strip's background, which the scroller's live colours start as.
constexpr std::array<uint8_t, 3> kStripBackground = {1, 4, 3};
// Counted from 0, so with seven colours a set it covers colours 35-41 of the table.
constexpr int kVanishingSet = 5;

std::string table_names() {
    std::string s;
    for (int t = 0; t < kTableCount; ++t)
        s += std::string(t == 0 ? "" : t + 1 == kTableCount ? " and " : ", ") + "[" + kTables[t].name + "]";
    return s;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// A fixed colour of the scroller's table, or nullptr when it is free.
const char* fixed_scroller_colour(int k) {
    // k counts through all the sets: 37 is set 5, colour 2. This test comes first, so 35 gets the
    // reason for the set and not the one for colour 0.
    if (k / kSetColours == kVanishingSet)
        return "set 5 is all background, 1 4 3: C5 makes the text vanish into the strip";
    if (k % kSetColours == 0)
        return "colour 0 of every set is the strip's background, 1 4 3: the strip is drawn in it and never fades";
    return nullptr;
}

}  // namespace

std::vector<uint8_t> colour_tables(const std::string& text, Report& report) {
    std::vector<uint8_t> blob(colour_tables::kBytes);
    // 0 in header_line means the heading has not been seen, as lines count from 1.
    std::array<int, kTableCount> counts{}, header_line{};
    int table = -1, line = 0;
    bool skipping = false;
    // Says a table's count is short at `at` (the next table's line, or the end).
    auto close = [&](int at) {
        // With no open table there is nothing to close. Surplus colours are reported at their own
        // rows below, so a shortage is all that is left to find here.
        if (table >= 0 && counts[size_t(table)] < kTables[table].colours)
            report.error_at(at, 1,
                            "[" + std::string(kTables[table].name) + "] has " + std::to_string(counts[size_t(table)]) +
                                (counts[size_t(table)] == 1 ? " colour, not " : " colours, not ") +
                                std::to_string(kTables[table].colours) + " (" + kTables[table].made_of + ")");
    };
    std::string row;
    for (size_t at = 0; next_line(text, at, row);) {
        ++line;
        row = row.substr(0, row.find(';'));
        // A '\r' is passed over with the blanks, so an empty line of a CRLF file still counts as
        // empty.
        size_t first = 0;
        while (first < row.size() && (blank(row[first]) || row[first] == '\r')) ++first;
        if (first == row.size()) continue;
        const int column = int(first) + 1;
        if (row[first] == '[') {
            const size_t close_at = row.find(']', first);
            const std::string name = row.substr(first + 1, close_at == std::string::npos ? 0 : close_at - first - 1);
            int found = -1;
            for (int t = 0; t < kTableCount; ++t)
                if (close_at != std::string::npos && name == kTables[t].name) found = t;
            // Has to come before table is reset, as it reads the index of the table that ends
            // here.
            close(line);
            table = -1;
            // Holds until the heading is accepted, so the rows under a refused one are passed over
            // without an error for each.
            skipping = true;
            if (found < 0) {
                report.error_at(
                    line, column,
                    "'" + row.substr(first, close_at == std::string::npos ? std::string::npos : close_at - first + 1) +
                        "' is not a table; the tables are " + table_names());
                continue;
            }
            if (header_line[size_t(found)]) {
                report.error_at(
                    line, column,
                    "[" + name + "] a second time; it began on line " + std::to_string(header_line[size_t(found)]));
                continue;
            }
            table = found;
            skipping = false;
            header_line[size_t(found)] = line;
            continue;
        }
        if (table < 0) {
            // The colours of a refused table heading say nothing more.
            if (!skipping)
                report.error_at(line, column,
                                "a colour before the first table: a table starts with its name, " + table_names());
            // One message does for a whole run of colours without a table.
            skipping = true;
            continue;
        }
        // Red, green, blue.
        std::array<uint8_t, 3> colour{};
        int numbers = 0;
        bool bad = false;
        for (size_t i = first; i < row.size() && !bad;) {
            if (blank(row[i]) || row[i] == '\r') {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < row.size() && !blank(row[j]) && row[j] != '\r') ++j;
            const std::string word = row.substr(i, j - i);
            const int word_column = int(i) + 1;
            // Words with a sign or a letter stop here, and the length test in the next branch
            // comes before its std::stoi, so a long row of digits cannot overflow it.
            if (word.find_first_not_of("0123456789") != std::string::npos) {
                report.error_at(line, word_column,
                                "'" + word + "' is not a number: a colour is red, green and blue, each 0-15");
                bad = true;
            } else if (word.size() > 2 || std::stoi(word) > kLargest) {
                report.error_at(line, word_column,
                                word +
                                    " is more than 15: red, green and blue are 0-15 (the DAC gets four times as "
                                    "much)");
                bad = true;
            } else if (numbers == 3) {
                report.error_at(line, word_column, "a colour is three numbers, red, green and blue; this is a fourth");
                bad = true;
            } else {
                colour[size_t(numbers++)] = uint8_t(std::stoi(word));
            }
            i = j;
        }
        // The place is one past the row's last character: for "1 4" that is column 4.
        if (!bad && numbers < 3) {
            report.error_at(line, int(row.find_last_not_of(" \t\r")) + 2,
                            "a colour is three numbers, red, green and blue, not " + std::to_string(numbers));
            bad = true;
        }
        // A broken colour still counts as one of its table's.
        const Table& t = kTables[table];
        int& k = counts[size_t(table)];
        // The count stays at its limit, so each further row is reported and none is written into
        // the bytes after the table.
        if (k == t.colours) {
            report.error_at(line, column,
                            "[" + std::string(t.name) + "] has " + std::to_string(t.colours) + " colours (" +
                                t.made_of + "); this is one more");
            continue;
        }
        // Counting it keeps the later colours at their own index and spares a second message about
        // a short table.
        if (bad) {
            ++k;
            continue;
        }
        // The offset tells that this is the scroller's table. Its fixed colours must still be
        // written out in the file: colour 7 given as 2 4 3 is an error.
        if (t.offset == colour_tables::kScrollerSets && colour != kStripBackground)
            if (const char* why = fixed_scroller_colour(k)) report.error_at(line, column, why);
        // Colour 8 of a table takes bytes 24-26 from its offset.
        for (int c = 0; c < 3; ++c) blob[size_t(t.offset + 3 * k + c)] = colour[size_t(c)];
        ++k;
    }
    // The last table has no heading after it that would close it.
    close(line + 1);
    // A heading without colours is reported as short by close, not as missing here.
    for (int t = 0; t < kTableCount; ++t)
        if (!header_line[size_t(t)])
            report.error_at(line + 1, 1,
                            "no [" + std::string(kTables[t].name) + "] table: every table is needed (" +
                                std::to_string(kTables[t].colours) + " colours, " + kTables[t].made_of + ")");
    // Errors that were in the report before the call count as well.
    if (report.has_errors()) return {};
    return blob;
}

// Needs a whole blob: an empty one, as colour_tables gives on an error, has no bytes to copy from.
// The result is 6 x 7 x 3 = 126 bytes.
std::vector<uint8_t> scroller_colour_sets(const std::vector<uint8_t>& colour_tables) {
    const auto first = colour_tables.begin() + colour_tables::kScrollerSets;
    std::vector<uint8_t> sets(first, first + kScrollerColourSetCount * kSetColours * 3);
    // The largest value, 15, becomes 60 of the DAC's 63.
    for (uint8_t& b : sets) b = uint8_t(b << 2);  // 4-bit values in the DAC's 6 bits
    return sets;
}

}  // namespace checker

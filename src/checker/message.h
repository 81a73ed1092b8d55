// What the asset checker says about a file: where (file, line and column of a
// text; file and byte of a binary file) and what is wrong. Errors stop a
// run or a build; warnings are printed and the run goes on.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace checker {

enum class Severity { error, warning };

struct Message {
    std::string file;
    int line = 0;    // 1-based; 0 for a place given as a byte offset
    int column = 0;  // 1-based, in bytes of the line
    long byte = -1;  // the offset in a binary file, or -1
    Severity severity = Severity::error;
    std::string what;
};

// "FILE:LINE:COLUMN: what", "FILE: byte N: what" or "FILE: what", with
// "warning: " before the what of a warning.
std::string format(const Message& m);

// Line and column (both from 1) of a byte of a text.
struct TextPlace {
    int line, column;
};
TextPlace place_of(const std::string& text, size_t offset);

// The line of `text` that begins at `at`, without its '\n', into `row`, and
// `at` moved to the next line's start; false when no line is left.
bool next_line(const std::string& text, size_t& at, std::string& row);

// The messages about one file.
class Report {
public:
    explicit Report(std::string file) : file_(std::move(file)) {}

    void error_at(int line, int column, const std::string& what) { add(Severity::error, line, column, what); }
    void warning_at(int line, int column, const std::string& what) { add(Severity::warning, line, column, what); }
    // At a byte of the text, given as its line and column.
    void error_in(const std::string& text, size_t offset, const std::string& what);
    void warning_in(const std::string& text, size_t offset, const std::string& what);
    // At a byte of a binary file.
    void error_at_byte(long byte, const std::string& what);
    // About the file as a whole.
    void error(const std::string& what) { add(Severity::error, 0, 0, what); }

    const std::string& file() const { return file_; }
    const std::vector<Message>& messages() const { return messages_; }
    bool has_errors() const;

private:
    void add(Severity s, int line, int column, const std::string& what);

    std::string file_;
    std::vector<Message> messages_;
};

}  // namespace checker

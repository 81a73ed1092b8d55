/*
 * Gathers the messages about one file and turns each into a printable line. Text offsets are
 * converted to line and column before a message is stored; binary offsets are kept as they are.
 */
#include "checker/message.h"

namespace checker {

std::string format(const Message& m) {
    std::string out = m.file;
    // Byte 0 is a real place, so a negative offset stands for none.
    if (m.line > 0)
        out += ":" + std::to_string(m.line) + ":" + std::to_string(m.column);
    else if (m.byte >= 0)
        out += ": byte " + std::to_string(m.byte);
    out += ": ";
    if (m.severity == Severity::warning) out += "warning: ";
    return out + m.what;
}

TextPlace place_of(const std::string& text, size_t offset) {
    TextPlace p{1, 1};
    for (size_t k = 0; k < offset && k < text.size(); ++k) {
        if (text[k] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

void Report::add(Severity s, int line, int column, const std::string& what) {
    Message m;
    m.file = file_;
    m.line = line;
    m.column = column;
    m.severity = s;
    m.what = what;
    messages_.push_back(std::move(m));
}

void Report::error_in(const std::string& text, size_t offset, const std::string& what) {
    const TextPlace p = place_of(text, offset);
    error_at(p.line, p.column, what);
}

void Report::warning_in(const std::string& text, size_t offset, const std::string& what) {
    const TextPlace p = place_of(text, offset);
    warning_at(p.line, p.column, what);
}

void Report::error_at_byte(long byte, const std::string& what) {
    add(Severity::error, 0, 0, what);
    // add has just put the message at the back.
    messages_.back().byte = byte;
}

bool Report::has_errors() const {
    for (const Message& m : messages_)
        if (m.severity == Severity::error) return true;
    return false;
}

bool next_line(const std::string& text, size_t& at, std::string& row) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    row = text.substr(at, end - at);
    // Without a final '\n' this is past the size, which the first test takes as the end.
    at = end + 1;
    return true;
}

}  // namespace checker

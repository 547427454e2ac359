/*
 * Holds SQL as a list of lines, and the editing methods end in changed(), which calls the owner's
 * callback. Between beginUpdate and endUpdate the call is only noted in pending_, and the
 * outermost endUpdate makes it once. Each beginUpdate needs its endUpdate, or the owner hears of
 * no further change.
 */
#include "platform/db/SqlText.h"

#include <stdexcept>

namespace db {

std::string SqlText::text() const {
    std::string out;
    size_t n = 0;
    for (const auto& l : lines_) n += l.size() + 1;
    out.reserve(n);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\n';
        out += lines_[i];
    }
    return out;
}

void SqlText::setText(std::string_view text) {
    lines_.clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines_.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // A final line break adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three.
    if (start < text.size()) lines_.emplace_back(text.substr(start));
    changed();
}

void SqlText::setLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    changed();
}

void SqlText::add(std::string line) {
    lines_.push_back(std::move(line));
    changed();
}

void SqlText::insert(int index, std::string line) {
    // An index equal to count() is allowed and appends.
    if (index < 0 || index > count()) throw std::out_of_range("SQL line index out of range");
    lines_.insert(lines_.begin() + index, std::move(line));
    changed();
}

void SqlText::set(int index, std::string line) {
    // A negative index becomes a huge size_t, so at() throws std::out_of_range for it as well.
    lines_.at(static_cast<size_t>(index)) = std::move(line);
    changed();
}

void SqlText::remove(int index) {
    if (index < 0 || index >= count()) throw std::out_of_range("SQL line index out of range");
    lines_.erase(lines_.begin() + index);
    changed();
}

void SqlText::truncate(int index) {
    // A negative index counts as 0 and removes all lines; an index at or past the end changes and
    // reports nothing.
    if (index < 0) index = 0;
    if (index >= count()) return;
    lines_.resize(static_cast<size_t>(index));
    changed();
}

void SqlText::clear() {
    lines_.clear();
    changed();
}

int SqlText::indexOfContaining(std::string_view part) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
}

int SqlText::lastIndexOfContaining(std::string_view part) const {
    for (size_t i = lines_.size(); i-- > 0;)
        if (lines_[i].find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
}

void SqlText::endUpdate() {
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        // Cleared before the callback runs, so that changes made inside it start from a clean
        // state.
        pending_ = false;
        if (onChange_) onChange_();
    }
}

void SqlText::changed() {
    if (updating_) {
        pending_ = true;
        return;
    }
    if (onChange_) onChange_();
}

} // namespace db

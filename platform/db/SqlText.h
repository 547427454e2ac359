#pragma once
// The SQL of a query as a list of lines, edited the way the screens edit it: find the line
// holding a marker, delete from there, insert, append. Every change is reported to the
// owner (a query closes itself and re-reads its parameters).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class SqlText {
public:
    SqlText() = default;
    explicit SqlText(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
    SqlText(const SqlText&) = delete;
    SqlText& operator=(const SqlText&) = delete;

    int count() const { return static_cast<int>(lines_.size()); }
    bool empty() const { return lines_.empty(); }
    const std::string& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
    const std::vector<std::string>& lines() const { return lines_; }

    // The lines joined with "\n".
    std::string text() const;
    // Replaces everything; the text is split at line breaks (CR LF, LF or CR).
    void setText(std::string_view text);
    void setLines(std::vector<std::string> lines);
    void add(std::string line);
    void insert(int index, std::string line);
    void set(int index, std::string line);
    void remove(int index);
    // Removes the lines from `index` to the end.
    void truncate(int index);
    void clear();

    // Index of the first / last line containing `part`, -1 when none does.
    int indexOfContaining(std::string_view part) const;
    int lastIndexOfContaining(std::string_view part) const;

    // Several changes reported as one.
    void beginUpdate() { ++updating_; }
    void endUpdate();

private:
    void changed();

    std::vector<std::string> lines_;
    std::function<void()> onChange_;
    int updating_ = 0;
    bool pending_ = false;
};

} // namespace db

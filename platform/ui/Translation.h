#pragma once
// Texts in three languages: the dispatcher holds the active language (1 Portuguese,
// 2 Spanish, 3 English); each form keeps a text table (captions, hints, its own strings by
// id) bound to the dispatcher. Switching the active language re-translates every open table
// at once; a table created later starts in the active language.
#include <QtCore/QObject>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ui {

class TextTable;

class LangDispatcher {
public:
    static LangDispatcher& instance();

    // Names of the languages, in number order.
    const std::vector<std::string>& languages() const { return names_; }
    int languageCount() const { return static_cast<int>(names_.size()); }
    // 1-based number of the active language.
    int activeLanguage() const { return active_; }
    // Any number outside 1..languageCount selects the first language.
    void setActiveLanguage(int n);

    void add(TextTable* t);
    void remove(TextTable* t);

private:
    std::vector<std::string> names_{"Portuguese", "Spanish", "English"};
    int active_ = 1;
    std::vector<TextTable*> tables_;
};

// One form's texts. Each entry holds the text in every language (Portuguese first); a missing
// translation falls back to the Portuguese one.
class TextTable : public QObject {
public:
    // The table lives as long as `owner` (normally the form).
    explicit TextTable(QObject* owner, LangDispatcher& d = LangDispatcher::instance());
    ~TextTable() override;

    using Setter = std::function<void(const std::string&)>;
    // A text applied through `setter` whenever the language changes (and right now).
    void add(Setter setter, std::vector<std::string> texts);
    // A string of the form, read with text(id).
    void addString(const std::string& id, std::vector<std::string> texts);
    // The string in the active language; "" for an unknown id.
    std::string text(const std::string& id) const;
    // Applies a language to every entry.
    void translate(int language);
    int language() const { return lang_; }

private:
    struct Entry {
        Setter setter;
        std::vector<std::string> texts;
    };
    static const std::string& pick(const std::vector<std::string>& texts, int language);
    LangDispatcher& d_;
    std::vector<Entry> entries_;
    std::map<std::string, std::vector<std::string>> strings_;
    int lang_;
};

} // namespace ui

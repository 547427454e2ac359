/*
 * Applies texts in the active language through setters. Tables register with a dispatcher on
 * construction and leave it on destruction; a language switch walks the registered tables and each
 * runs its setters again, while strings kept by id are looked up when asked for.
 */
#include "platform/ui/Translation.h"

#include <algorithm>

namespace ui {

LangDispatcher& LangDispatcher::instance() {
    static LangDispatcher d;
    return d;
}

void LangDispatcher::setActiveLanguage(int n) {
    if (n < 1 || n > languageCount()) n = 1;
    active_ = n;
    // A setter may create or destroy tables, so the loop walks a copy and skips those no longer
    // registered. active_ is already set, so a table created meanwhile starts in the new language.
    std::vector<TextTable*> copy = tables_;
    for (TextTable* t : copy)
        if (std::find(tables_.begin(), tables_.end(), t) != tables_.end()) t->translate(n);
}

void LangDispatcher::add(TextTable* t) {
    if (std::find(tables_.begin(), tables_.end(), t) == tables_.end()) tables_.push_back(t);
}

void LangDispatcher::remove(TextTable* t) {
    tables_.erase(std::remove(tables_.begin(), tables_.end(), t), tables_.end());
}

TextTable::TextTable(QObject* owner, LangDispatcher& d) : QObject(owner), d_(d), lang_(d.activeLanguage()) {
    d_.add(this);
}

TextTable::~TextTable() { d_.remove(this); }

const std::string& TextTable::pick(const std::vector<std::string>& texts, int language) {
    static const std::string empty;
    if (texts.empty()) return empty;
    // Language 3 with two texts gives index 2, past the end, so the first text is returned; an
    // empty translation falls back the same way.
    size_t i = static_cast<size_t>(language > 0 ? language - 1 : 0);
    if (i < texts.size() && !texts[i].empty()) return texts[i];
    return texts.front();
}

void TextTable::add(Setter setter, std::vector<std::string> texts) {
    Entry e{std::move(setter), std::move(texts)};
    if (e.setter) e.setter(pick(e.texts, lang_));
    entries_.push_back(std::move(e));
}

void TextTable::addString(const std::string& id, std::vector<std::string> texts) { strings_[id] = std::move(texts); }

std::string TextTable::text(const std::string& id) const {
    auto it = strings_.find(id);
    return it == strings_.end() ? std::string() : pick(it->second, lang_);
}

void TextTable::translate(int language) {
    lang_ = language;
    for (Entry& e : entries_)
        if (e.setter) e.setter(pick(e.texts, language));
}

} // namespace ui

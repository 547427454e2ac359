/*
 * Ties edit controls, combo boxes, a label and a check box to one field of a query's current
 * record. Query notifications arrive in FieldLink and run the control's dataChange(), which shows
 * the field again. The other way round, a key first passes beginEdit(), which puts the query into
 * edit state, and the typed text then waits under modified_ until the control loses the focus or
 * the query asks for it. Writes go through writeQuietly(), so that a control is not reloaded by
 * its own change. A write that throws leaves modified_ set, and the text stays pending.
 */
#include "platform/ui/DBControls.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

#include <algorithm>

#include "platform/rtl/Format.h"
#include "platform/ui/Action.h"
#include "platform/ui/InputError.h"

namespace ui {

void refocusLater(QWidget* w) {
    // The control may be destroyed before the timer fires; the guarded pointer is then null and
    // nothing happens.
    QPointer<QWidget> p(w);
    // A zero timer runs once control is back in the event loop. Setting the focus right here would
    // compete with the focus change still in progress. Whether the control can take the focus is
    // asked then, not now.
    QTimer::singleShot(0, w, [p] {
        if (p && canFocus(p)) p->setFocus(Qt::OtherFocusReason);
    });
}

// ---- FieldLink -------------------------------------------------------------------------------

void FieldLink::setFieldName(const std::string& name) {
    fieldName_ = name;
    // Shows the newly bound field at once, without waiting for the query's next notification.
    changed();
}

// Looked up by name on each call and not kept, so a query reopened with other fields leaves no
// stale pointer in the link.
db::Field* FieldLink::field() const {
    db::Query* q = dataSet();
    if (!q || !q->active() || fieldName_.empty()) return nullptr;
    return q->findField(fieldName_);
}

bool FieldLink::canModify() const {
    db::Field* f = field();
    db::Query* q = dataSet();
    // A calculated field is refused as well, even when it is not marked read-only.
    return f && q && q->canModify() && !f->readOnly() && !f->calculated();
}

void FieldLink::writeQuietly(const std::function<void()>& write) {
    // Puts back the former value rather than false, so a nested call does not end the quiet of the
    // outer one.
    const QScopedValueRollback<bool> quiet(writing_, true);
    write();
}

void FieldLink::recordChanged(db::Field* f) {
    // Just this notification is muted. A scroll, layout or activation change raised during a write
    // still reloads the control, which is why several writers copy the user's value before they
    // call edit().
    if (writing_) return;
    // A null field stands for the whole record; a change of some other field leaves the control
    // alone.
    if (!f || f == field()) changed();
}

void FieldLink::editingChanged() {
    if (onEditingChange) onEditingChange();
}

void FieldLink::updateData() {
    // Controls that have nothing pending, such as the label and the check box, leave this callback
    // unset.
    if (onUpdateData) onUpdateData();
}

void FieldLink::changed() {
    if (onDataChange) onDataChange();
}

namespace {

// Keys that change the text of an edit: characters, Backspace, Delete, paste, cut.
bool changesText(QKeyEvent* e) {
    // Paste, cut, undo and redo usually come with Ctrl held, so they must be recognised before the
    // modifier test below turns such keys away.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo))
        return true;
    int k = e->key();
    if (k == Qt::Key_Backspace || k == Qt::Key_Delete) return true;
    // Other Ctrl and Alt combinations are commands: Ctrl+C must not put the record into edit
    // state.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    QString t = e->text();
    // Arrows, Tab and function keys bring no printable character, so moving about does not start
    // an edit.
    return t.size() == 1 && t[0].isPrint();
}

// Whether a typed character can go into a field of this type.
bool validChar(const db::Field* f, QChar c) {
    // Without a field there is no type to check against; beginEdit() drops the key afterwards.
    if (!f) return true;
    switch (f->dataType()) {
    // Looks at the character alone, not at its place: "1-2" gets through here, and the whole text
    // is judged when it is written to the field.
    case db::FieldType::Integer: return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+');
    case db::FieldType::Float:
        // Comma and point both pass, whichever is the decimal separator, and so does the exponent
        // letter, as in 1.5E3.
        return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char(',') ||
               c == QLatin1Char('.') || c == QLatin1Char('E') || c == QLatin1Char('e');
    default: return true;
    }
}

// Puts the query into edit state for a key the user typed; false drops the key.
bool beginEdit(QWidget* w, FieldLink& link, bool readOnly) {
    if (readOnly || !link.field() || !link.canModify()) return false;
    // Starts as false, so an edit() cut short by an exception counts as refused and the key is
    // dropped.
    bool ok = false;
    runAction(w, [&] { ok = link.edit(); });
    return ok;
}

} // namespace

void updateRecords(QWidget* w) {
    if (!w) return;
    // The search below returns descendants without `w` itself, so `w` is tested on its own.
    if (auto* d = dynamic_cast<DataAware*>(w)) d->updateRecord();
    // Nested children are found too. A control that refuses its text throws out of the loop: the
    // ones after it stay unwritten, and the caller must not go on to save.
    for (QWidget* c : w->findChildren<QWidget*>())
        if (auto* d = dynamic_cast<DataAware*>(c)) d->updateRecord();
}

// ---- DBEdit --------------------------------------------------------------------------------

namespace {

// The field's value as the mask takes it. A number keeps no leading zeros, so in a mask of
// digits it fills the positions from the right: invoice 10010000077 in "000-000-0000000"
// reads "001-001-0000077", not "100-100-00077__".
std::string maskInput(const rtl::EditMask& mask, const db::Field& f) {
    std::string v = f.editText();
    // An empty value stays empty; padding it would show a null number as a row of zeros.
    if (!f.isNumeric() || v.empty()) return v;
    std::size_t positions = 0;
    for (std::size_t i = 0; i < mask.length(); ++i) {
        if (mask.isLiteral(i)) continue;
        // A position is for digits alone when it takes '0' and refuses 'x'. One position of
        // another kind is enough to leave the value unpadded.
        if (!mask.accept(i, U'0') || mask.accept(i, U'x')) return v; // a position for more than digits
        ++positions;
    }
    // A value that fills the mask already, or holds a sign or a separator such as "-5", is passed
    // on unpadded.
    if (v.size() >= positions || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return v;
    // In the example above the mask has 3 + 3 + 7 = 13 positions and the value 11 digits, so two
    // zeros go in front: "0010010000077".
    return std::string(positions - v.size(), '0') + v;
}

} // namespace

DBEdit::DBEdit(QWidget* parent) : Edit(parent) {
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateRecord(); };
    // textEdited is emitted for the user's changes and not for setText(), so loading a value does
    // not mark it as typed.
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) { modified_ = true; });
    dataChange();
}

void DBEdit::setReadOnly(bool on) {
    readOnly_ = on;
    // The caller's wish is kept in readOnly_, apart from the widget's state: dataChange() combines
    // the two again as the field becomes writable or stops being so.
    Edit::setReadOnly(on || !link_.canModify());
}

void DBEdit::dataChange() {
    db::Field* f = field();
    if (!f) {
        // The former field's mask goes, and appliedMask_ with it, so that the next field's mask is
        // set even if it is the same one.
        if (!appliedMask_.empty()) {
            setEditMask("");
            appliedMask_.clear();
        }
        QLineEdit::setText(QString());
        modified_ = false;
        // readOnly_ is left as it was, so the control becomes writable again once a field is
        // found.
        QLineEdit::setReadOnly(true);
        applyReadOnlyColour();
        return;
    }
    // The mask is set again just when it differs, not on each move to another record.
    if (f->editMask() != appliedMask_) {
        appliedMask_ = f->editMask();
        setEditMask(appliedMask_);
    }
    // (Setting the length again would drop the selection being typed over.)
    if (f->dataType() == db::FieldType::String && f->size() > 0 && mask_.isEmpty() && maxLength() != f->size())
        setMaxLength(f->size());
    // The same text is not set again: a selection the user is typing over stays.
    QString now = mask_.isEmpty() ? QLineEdit::text() : QLineEdit::displayText();
    // Three cases: a masked field shows its value laid out by the mask, with or without the focus;
    // a focused, writable one shows the plain edit text; otherwise the formatted display text is
    // shown.
    QString want = !mask_.isEmpty()                    ? qstr(mask_.editText(maskInput(mask_, *f)))
                   : (hasFocus() && link_.canModify()) ? qstr(f->editText())
                                                       : qstr(f->displayText());
    if (now != want) {
        if (!mask_.isEmpty())
            Edit::setText(maskInput(mask_, *f));
        else
            QLineEdit::setText(want);
    }
    setModified(false);
    modified_ = false;
    Edit::setReadOnly(readOnly_ || !link_.canModify());
}

void DBEdit::write() {
    db::Field* f = field();
    if (!f || !modified_) return;
    try {
        // Checked before the field is touched, so a text the mask refuses changes nothing in the
        // record.
        checkMask();
    } catch (const rtl::ConvertError& e) {
        // The field's label and the text as typed go along, so that the message can name both.
        throw InputError(e, f->displayLabel(), str(QLineEdit::displayText()), InputKind::Mask);
    }
    std::string v = mask_.isEmpty() ? str(QLineEdit::text()) : mask_.value(str(QLineEdit::displayText()));
    try {
        link_.writeQuietly([&] {
            // The key that began the edit may be long past and the record posted since, so edit
            // state is asked for again before the field is set.
            link_.edit();
            f->setText(v);
        });
    } catch (const InputError&) {
        // An error that already has this form goes on as it is and is not wrapped a second time.
        throw;
    } catch (const rtl::ConvertError& e) {
        throw InputError(e, f->displayLabel(), v, inputKindOf(f->dataType()));
    }
    // Reached just when the field took the text. After a refusal modified_ stays true, and leaving
    // the control tries the write again.
    modified_ = false;
}

void DBEdit::updateRecord() { write(); }

void DBEdit::reset() { dataChange(); }

// After a refused exit the focus comes back with the text still pending; reloading then would wipe
// out what the user has to correct.
void DBEdit::controlEnter() {
    // Focused: the edit text (no display format) while the field can be changed.
    if (!modified_) dataChange();
}

void DBEdit::controlExit() {
    try {
        write();
    } catch (...) {
        // With the refused text selected, the next character typed replaces it.
        selectAll();
        refocusLater(this);
        throw;
    }
    // Shows the field's value again, now in the form that suits a control without the focus.
    if (!modified_) dataChange();
}

void DBEdit::keyPressEvent(QKeyEvent* e) {
    // Esc is used up here just while something is pending. A second Esc finds modified_ false and
    // goes on to the base class.
    if (e->key() == Qt::Key_Escape && modified_) {
        reset();
        selectAll();
        e->accept();
        return;
    }
    if (changesText(e)) {
        QString t = e->text();
        // With a mask set, the character check is left to the mask.
        if (t.size() == 1 && t[0].isPrint() && mask_.isEmpty() && !validChar(field(), t[0])) {
            QApplication::beep();
            e->accept();
            return;
        }
        // Must come before the base class inserts the character, so that a reload set off by
        // edit() cannot remove it again.
        if (!beginEdit(this, link_, readOnly_)) {
            e->accept();
            return;
        }
    }
    Edit::keyPressEvent(e);
}

// ---- DBMemo --------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget* parent) : Memo(parent) {
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateRecord(); };
    // Unlike textEdited, textChanged also reports changes made by the program; loading_ tells the
    // two apart.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) modified_ = true;
    });
    dataChange();
}

void DBMemo::setReadOnly(bool on) {
    readOnly_ = on;
    Memo::setReadOnly(on || !link_.canModify());
}

void DBMemo::dataChange() {
    db::Field* f = field();
    loading_ = true;
    std::string want = f ? f->asString() : std::string();
    // An equal text is not set again, which keeps the cursor where it is.
    if (want != text()) setText(want);
    loading_ = false;
    modified_ = false;
    Memo::setReadOnly(readOnly_ || !link_.canModify());
}

void DBMemo::updateRecord() {
    db::Field* f = field();
    if (!f || !modified_) return;
    link_.writeQuietly([&] {
        link_.edit();
        f->setAsString(text());
    });
    modified_ = false;
}

void DBMemo::reset() { dataChange(); }

void DBMemo::controlExit() {
    try {
        updateRecord();
    } catch (...) {
        refocusLater(this);
        throw;
    }
}

void DBMemo::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && modified_) {
        reset();
        e->accept();
        return;
    }
    // Enter adds a line to a memo, but its text is not a printable character, so changesText()
    // does not report it.
    bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if ((changesText(e) || enter) && !beginEdit(this, link_, readOnly_)) {
        e->accept();
        return;
    }
    Memo::keyPressEvent(e);
}

// Paste from the context menu and dropped text arrive here without passing keyPressEvent(), so the
// query must be put into edit state here too.
void DBMemo::insertFromMimeData(const QMimeData* source) {
    if (!beginEdit(this, link_, readOnly_)) return;
    Memo::insertFromMimeData(source);
}

// ---- DBText --------------------------------------------------------------------------------

DBText::DBText(QWidget* parent) : Label(parent) {
    link_.onDataChange = [this] { dataChange(); };
    dataChange();
}

void DBText::dataChange() {
    db::Field* f = field();
    setText(f ? qstr(f->displayText()) : QString());
}

// ---- DBCheckBox ----------------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget* parent, const std::string& caption) : CheckBox(parent, caption) {
    link_.onDataChange = [this] { dataChange(); };
    dataChange();
}

void DBCheckBox::setValues(const std::string& checkedValue, const std::string& uncheckedValue) {
    valueChecked = checkedValue;
    valueUnchecked = uncheckedValue;
    // The same field value may match differently now, so the box is worked out again.
    dataChange();
}

void DBCheckBox::dataChange() {
    db::Field* f = field();
    bool on = false;
    if (f && !f->isNull()) {
        // For a Boolean field valueChecked says which truth value ticks the box. With "1" the
        // right side is true and a true field is ticked; with "0" or "False" it is false, and a
        // false field is ticked.
        if (f->dataType() == db::FieldType::Boolean)
            on = f->asBoolean() == (QString::fromStdString(valueChecked).compare("False", Qt::CaseInsensitive) != 0 &&
                                    valueChecked != "0");
        else
            on = QString::fromStdString(f->asString()).compare(qstr(valueChecked), Qt::CaseInsensitive) == 0;
    }
    setCheckedSilently(on);
}

bool DBCheckBox::userToggled() {
    db::Field* f = field();
    if (readOnly_ || !f || !link_.canModify()) return false;
    // Read before the write, because edit() can lead to a reload that sets the box from the
    // record.
    const bool want = isChecked();
    bool editing = false;
    link_.writeQuietly([&] {
        editing = link_.edit();
        if (editing) f->setAsString(want ? valueChecked : valueUnchecked);
    });
    if (!editing) return false;
    // Puts the user's choice back in case such a reload changed the box.
    setCheckedSilently(want);
    return true;
}

// ---- DBComboBox ----------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget* parent, Style style) : ComboBox(parent, style) {
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateRecord(); };
    connect(this, &QComboBox::editTextChanged, this, [this](const QString&) {
        if (!silent_) modified_ = true;
    });
    dataChange();
}

void DBComboBox::dataChange() {
    db::Field* f = field();
    setText(f ? f->asString() : std::string());
    // Cleared after setText(), so a change signal raised by loading cannot leave the text marked
    // as typed.
    modified_ = false;
}

bool DBComboBox::userSelected() {
    db::Field* f = field();
    // Copied first: edit() may reload the control and replace its text.
    const std::string chosen = text();
    bool editing = false;
    link_.writeQuietly([&] {
        editing = f && link_.canModify() && link_.edit();
        if (editing) f->setAsString(chosen);
    });
    if (!editing) {
        // The choice was not written, so the list goes back to what the field holds.
        dataChange();
        return false;
    }
    // In the editable style a choice also changes the edit text and sets modified_; without this
    // the value would be written a second time on exit.
    modified_ = false;
    return true;
}

void DBComboBox::updateRecord() {
    db::Field* f = field();
    // The fixed-list style has no typed text, and its choice is written by userSelected().
    if (!f || !modified_ || !isEditable()) return;
    link_.writeQuietly([&] {
        link_.edit();
        f->setAsString(text());
    });
    modified_ = false;
}

void DBComboBox::controlExit() {
    try {
        updateRecord();
    } catch (...) {
        refocusLater(this);
        throw;
    }
}

void DBComboBox::keyPressEvent(QKeyEvent* e) {
    // In a fixed list a character key picks an item instead of changing text, so it is not held
    // back here.
    if (isEditable() && changesText(e) && !beginEdit(this, link_, readOnly_)) {
        e->accept();
        return;
    }
    ComboBox::keyPressEvent(e);
}

// ---- DBLookupComboBox ------------------------------------------------------------------------

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : ComboBox(parent, Style::DropDownList) {
    link_.onDataChange = [this] { dataChange(); };
}

void DBLookupComboBox::setListSource(db::DataSource* ds) { list_.setDataSource(ds); }

void DBLookupComboBox::setKeyField(const std::string& f) {
    // The two field names can be set in either order; the list stays empty until both are known.
    keyField_ = f;
    refreshList();
}

void DBLookupComboBox::setListField(const std::string& f) {
    listField_ = f;
    refreshList();
}

void DBLookupComboBox::refreshList() {
    fillList();
    // Rows may have changed places, so the line is found again by its key, not by its old
    // position.
    selectKey();
}

void DBLookupComboBox::fillList() {
    // Filling the list is no choice of the user's, also when reading the rows fails.
    QScopedValueRollback<bool> quiet(silent_, true);
    clear();
    // keys_ and the items are cleared and filled together: line i of the list belongs to keys_[i].
    keys_.clear();
    db::Query* q = list_.dataSet();
    if (!q || !q->active() || keyField_.empty() || listField_.empty()) return;
    db::Field* kf = q->findField(keyField_);
    db::Field* lf = q->findField(listField_);
    if (!kf || !lf) return;
    const int n = q->displayCount();
    for (int i = 0; i < n; ++i) {
        keys_.push_back(q->valueAt(i, *kf));
        addItem(qstr(q->displayTextAt(i, *lf)));
    }
}

void DBLookupComboBox::selectKey() {
    QScopedValueRollback<bool> quiet(silent_, true);
    int found = -1;
    // A Null key selects no line, even if a row of the list has a Null key itself.
    if (!key_.isNull())
        for (size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == key_) {
                // With duplicate keys the first line wins.
                found = static_cast<int>(i);
                break;
            }
    setCurrentIndex(found);
}

void DBLookupComboBox::setKeyValue(const rtl::Variant& key) {
    // The key is kept even when no line has it, so a list filled later can still select it.
    key_ = key;
    selectKey();
}

void DBLookupComboBox::dataChange() {
    // Without a data field the chosen key belongs to the control itself, and query notifications
    // must not replace it.
    if (dataField().empty()) return;
    db::Field* f = field();
    key_ = f ? f->value() : rtl::Variant();
    selectKey();
}

bool DBLookupComboBox::userSelected() {
    int i = currentIndex();
    if (i < 0 || i >= static_cast<int>(keys_.size())) return false;
    // A copy, since the write can lead to refreshList(), which empties keys_.
    rtl::Variant key = keys_[static_cast<size_t>(i)];
    if (!dataField().empty()) {
        db::Field* f = field();
        bool editing = false;
        try {
            link_.writeQuietly([&] {
                editing = f && link_.canModify() && link_.edit();
                if (editing) f->setValue(key);
            });
        } catch (...) {
            if (editing) dataChange(); // the field refused the key: show what it holds
            throw;
        }
        if (!editing) {
            dataChange();
            return false;
        }
    }
    // Set before the list query moves, so that a refresh caused by the move selects the new line
    // and not the former one.
    key_ = key;
    if (db::Query* q = list_.dataSet(); q && q->active()) q->locate(keyField_, key);
    return true;
}

// ---- DBDateTimeEdit --------------------------------------------------------------------------

DBDateTimeEdit::DBDateTimeEdit(QWidget* parent, Kind kind) : DateTimeEdit(parent, kind) {
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateRecord(); };
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) { modified_ = true; });
    dataChange();
}

void DBDateTimeEdit::setReadOnly(bool on) {
    readOnly_ = on;
    Edit::setReadOnly(on || !link_.canModify());
}

void DBDateTimeEdit::dataChange() {
    db::Field* f = field();
    std::optional<rtl::TDateTime> v;
    if (f && !f->isNull()) v = f->asDateTime();
    std::optional<rtl::TDateTime> shown;
    try {
        shown = dateTime();
    } catch (const rtl::ConvertError&) {
        shown = rtl::TDateTime(-1e9); // a partial text differs from any value
    }
    // Equal when both are empty or both hold the same value; the text, and the cursor in it, is
    // then left alone.
    bool same = (!v && !shown) || (v && shown && v->value() == shown->value());
    if (!same) setDateTime(v);
    setModified(false);
    modified_ = false;
    Edit::setReadOnly(readOnly_ || !link_.canModify());
}

void DBDateTimeEdit::write() {
    db::Field* f = field();
    if (!f || !modified_) return;
    std::optional<rtl::TDateTime> v;
    try {
        // Read before the query is touched, so a text that is no date leaves the field as it was.
        v = dateTime();
    } catch (const rtl::ConvertError& e) {
        // Trailing blanks are cut, so that the message quotes what was typed without the empty
        // end.
        std::string typed = text();
        while (!typed.empty() && typed.back() == ' ') typed.pop_back();
        throw InputError(e, f->displayLabel(), typed, kind() == Kind::DateTime ? InputKind::DateTime : InputKind::Date);
    }
    link_.writeQuietly([&] {
        link_.edit();
        if (v)
            f->setAsDateTime(*v);
        else
            f->clear();
    });
    modified_ = false;
}

void DBDateTimeEdit::updateRecord() { write(); }

void DBDateTimeEdit::reset() { dataChange(); }

void DBDateTimeEdit::controlExit() {
    try {
        write();
    } catch (...) {
        selectAll();
        refocusLater(this);
        throw;
    }
}

void DBDateTimeEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && modified_) {
        reset();
        e->accept();
        return;
    }
    if (changesText(e) && !beginEdit(this, link_, readOnly_)) {
        e->accept();
        return;
    }
    DateTimeEdit::keyPressEvent(e);
}

// ---- DBNumEdit -----------------------------------------------------------------------------

DBNumEdit::DBNumEdit(QWidget* parent, int decimals, bool thousands) : NumEdit(parent, decimals, thousands) {
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateRecord(); };
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) { modified_ = true; });
    dataChange();
}

void DBNumEdit::setReadOnly(bool on) {
    readOnly_ = on;
    NumEdit::setReadOnly(on || !link_.canModify());
}

void DBNumEdit::dataChange() {
    db::Field* f = field();
    if (!f || f->isNull()) {
        // A null field shows as an empty text and not as 0.
        if (!isEmpty()) QLineEdit::setText(QString());
    } else if (isEmpty() || value() != f->asFloat()) {
        // The empty test stands before the comparison, so an empty edit over a field holding 0
        // still gets its 0 shown.
        setValue(f->asFloat());
    }
    modified_ = false;
    NumEdit::setReadOnly(readOnly_ || !link_.canModify());
}

void DBNumEdit::write() {
    db::Field* f = field();
    if (!f || !modified_) return;
    // Emptiness and value are both taken before edit(), which may reload the control.
    bool empty = isEmpty();
    double v = value();
    link_.writeQuietly([&] {
        link_.edit();
        if (empty)
            f->clear();
        else
            f->setAsFloat(v);
    });
    modified_ = false;
}

void DBNumEdit::updateRecord() { write(); }

void DBNumEdit::reset() { dataChange(); }

void DBNumEdit::controlExit() {
    try {
        write();
    } catch (...) {
        refocusLater(this);
        throw;
    }
    if (!modified_) dataChange();
}

void DBNumEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && modified_) {
        reset();
        e->accept();
        return;
    }
    if (changesText(e) && !beginEdit(this, link_, readOnly_)) {
        e->accept();
        return;
    }
    NumEdit::keyPressEvent(e);
}

} // namespace ui

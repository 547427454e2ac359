#pragma once
// Data-aware controls: each is bound to a data source and a field and behaves like a data
// link of the screens' platform:
//   - it shows the field of the current record (edit text while it has the focus, display
//     text otherwise) and follows moves, changes and state changes of the query;
//   - typing puts the query into edit state (a query that cannot be edited drops the key);
//   - the text reaches the field when the control loses the focus, or when the query asks
//     before posting; a text the field refuses keeps the focus in the control and the
//     failure goes on to the caller (the guard shows it);
//   - the field's edit mask applies, and Esc brings the field's value back.
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"

namespace ui {

// Gives the focus back to a control once the running event is over (a refused exit).
void refocusLater(QWidget* w);

// The link of one control to one field.
class FieldLink : public db::DataLink {
public:
    std::function<void()> onDataChange; // show the field again
    std::function<void()> onUpdateData; // write the pending text
    std::function<void()> onEditingChange;

    void setFieldName(const std::string& name);
    const std::string& fieldName() const { return fieldName_; }
    // The field on the current query, nullptr when inactive or when the query has no such field.
    db::Field* field() const;
    // The field can be written (query modifiable, field not read-only).
    bool canModify() const;
    // Runs `write` (which puts the dataset into edit and sets the field) without the echo of
    // that change coming back to the control, however `write` ends.
    void writeQuietly(const std::function<void()>& write);

protected:
    void activeChanged() override { changed(); }
    void dataSetChanged() override { changed(); }
    void dataSetScrolled() override { changed(); }
    void layoutChanged() override { changed(); }
    void recordChanged(db::Field* f) override;
    void editingChanged() override;
    void updateData() override;

private:
    void changed();
    std::string fieldName_;
    bool writing_ = false;
};

// What every data-aware control offers.
class DataAware {
public:
    virtual ~DataAware() = default;
    void setDataSource(db::DataSource* ds) { link_.setDataSource(ds); }
    db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataField(const std::string& name) { link_.setFieldName(name); }
    const std::string& dataField() const { return link_.fieldName(); }
    db::Field* field() const { return link_.field(); }
    // Text typed and not yet written into the field.
    bool pendingEdit() const { return modified_; }
    // Writes the pending text now (what leaving the control does).
    virtual void updateRecord() = 0;
    // Shows the field again, dropping anything typed.
    virtual void reset() = 0;

protected:
    FieldLink link_;
    bool modified_ = false;
};

class DBEdit : public Edit, public DataAware {
public:
    explicit DBEdit(QWidget* parent);
    void updateRecord() override;
    void reset() override;
    void controlEnter() override;
    void controlExit() override;
    // A read-only control never edits its field.
    void setReadOnly(bool on);
    bool readOnlyFlag() const { return readOnly_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void dataChange();
    void write();
    bool readOnly_ = false;
    std::string appliedMask_;
};

class DBMemo : public Memo, public DataAware {
public:
    explicit DBMemo(QWidget* parent);
    void updateRecord() override;
    void reset() override;
    void controlExit() override;
    void setReadOnly(bool on);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void dataChange();
    bool loading_ = false;
    bool readOnly_ = false;
};

// A label showing a field's display text.
class DBText : public Label, public DataAware {
public:
    explicit DBText(QWidget* parent);
    void updateRecord() override {}
    void reset() override { dataChange(); }

private:
    void dataChange();
};

// A check box over a field: checked when the field's text equals valueChecked (without regard
// to case), unchecked otherwise (a null field too). Clicking writes valueChecked or
// valueUnchecked at once.
class DBCheckBox : public CheckBox, public DataAware {
public:
    explicit DBCheckBox(QWidget* parent, const std::string& caption = {});
    std::string valueChecked = "1";
    std::string valueUnchecked = "0";
    void setValues(const std::string& checkedValue, const std::string& uncheckedValue);
    void updateRecord() override {}
    void reset() override { dataChange(); }
    void setReadOnly(bool on) { readOnly_ = on; }

protected:
    bool userToggled() override;

private:
    void dataChange();
    bool readOnly_ = false;
};

// A combo box over a text field: choosing an item writes it at once; a typed text (drop-down
// style) is written on exit.
class DBComboBox : public ComboBox, public DataAware {
public:
    explicit DBComboBox(QWidget* parent, Style style = Style::DropDownList);
    void updateRecord() override;
    void reset() override { dataChange(); }
    void controlExit() override;

protected:
    bool userSelected() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void dataChange();
    bool readOnly_ = false;
};

// A combo box whose list comes from another query: it shows listField and stands for
// keyField. Choosing a line moves the list query to that line's row and, when the control is
// bound to a data field, writes the key into it.
class DBLookupComboBox : public ComboBox, public DataAware {
public:
    explicit DBLookupComboBox(QWidget* parent);
    void setListSource(db::DataSource* ds);
    db::DataSource* listSource() const { return list_.dataSource(); }
    void setKeyField(const std::string& f);
    void setListField(const std::string& f);
    // The key of the chosen line (Null when none).
    rtl::Variant keyValue() const { return key_; }
    // Chooses the line of this key (none when no line has it); does not run onClick.
    void setKeyValue(const rtl::Variant& key);
    void updateRecord() override {}
    void reset() override { dataChange(); }
    // Rebuilds the list from the list query.
    void refreshList();

protected:
    bool userSelected() override;

private:
    class ListLink : public db::DataLink {
    public:
        explicit ListLink(DBLookupComboBox* o) : owner(o) {}
        DBLookupComboBox* owner;

    protected:
        void activeChanged() override { owner->refreshList(); }
        void dataSetChanged() override { owner->refreshList(); }
        void layoutChanged() override { owner->refreshList(); }
    };
    void dataChange();
    void fillList();
    void selectKey();
    ListLink list_{this};
    std::string keyField_, listField_;
    std::vector<rtl::Variant> keys_;
    rtl::Variant key_;
};

// A masked date (or date and time) edit over a date field; an empty text makes the field null.
class DBDateTimeEdit : public DateTimeEdit, public DataAware {
public:
    explicit DBDateTimeEdit(QWidget* parent, Kind kind = Kind::Date);
    void updateRecord() override;
    void reset() override;
    void controlExit() override;
    void setReadOnly(bool on);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void dataChange();
    void write();
    bool readOnly_ = false;
};

// A numeric edit over a number field; empty text makes the field null.
class DBNumEdit : public NumEdit, public DataAware {
public:
    explicit DBNumEdit(QWidget* parent, int decimals = 0, bool thousands = false);
    void updateRecord() override;
    void reset() override;
    void controlExit() override;
    void setReadOnly(bool on);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void dataChange();
    void write();
    bool readOnly_ = false;
};

// Every data-aware control inside `w` writes its pending text (what a form does before saving).
void updateRecords(QWidget* w);

} // namespace ui

#pragma once
// The plain controls of the screens: labels, panels, group boxes, bevels, images, speed
// buttons and buttons, tool bars, page controls, edits (with edit masks), memos, check boxes,
// radio buttons and groups, combo boxes, numeric edits, date edits and the lamp switch.
//
// Every control carries ControlEvents (enter, exit, click, change, keys) and is placed either
// absolutely (setBounds, as a designer lays it out) or by alignment inside its parent
// (setAlign: top, bottom, left, right, client), in creation order as a designed form does.
//
// Captions are UTF-8; "&" marks the mnemonic letter ("&Sair"), "&&" is a plain "&".
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

#include <optional>
#include <string>
#include <vector>

// EditMask has a member named like a Qt keyword macro.
#pragma push_macro("slots")
#undef slots
#include "platform/rtl/EditMask.h"
#pragma pop_macro("slots")
#include "platform/rtl/TDateTime.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ControlEvents.h"

namespace ui {

QString qstr(const std::string& s);
std::string str(const QString& s);

// ---- placement ---------------------------------------------------------------------------

enum class Align { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Places `w` by alignment inside its parent (the parent gets an alignment layout; children
// without alignment keep the geometry they were given).
void setAlign(QWidget* w, Align a);
Align alignOf(const QWidget* w);
// Left, top, width, height as a designer gives them.
void setBounds(QWidget* w, int left, int top, int width, int height);

// Font helpers: size in points, bold, name.
void setFont(QWidget* w, const std::string& family, int pointSize, bool bold = false);
void setBold(QWidget* w, bool bold);
void setFontSize(QWidget* w, int pointSize);

// ---- common behaviour ----------------------------------------------------------------------

// What every control of this layer offers besides its Qt widget.
template <class W>
class Control : public W, public ControlEvents {
public:
    template <class... A>
    explicit Control(A&&... a) : W(std::forward<A>(a)...) {}

    QWidget* widget() override { return this; }

    void setName(const std::string& n) { this->setObjectName(qstr(n)); }
    std::string name() const { return str(this->objectName()); }
    void setHint(const std::string& h) { this->setToolTip(qstr(h)); }
    std::string hint() const { return str(this->toolTip()); }
    void setColor(TColor c) {
        color_ = c;
        setBackground(this, c);
    }
    // The colour set on the control, clDefault when none was.
    TColor color() const { return color_; }
    void setFontColor(TColor c) { setTextColor(this, c); }
    TColor fontColor() const { return textColorOf(this); }
    void setTabStop(bool on) { this->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }
    bool tabStop() const { return this->focusPolicy() & Qt::TabFocus; }
    // Moves the focus here (see ui::setFocus); false when the control cannot take it.
    bool SetFocus() { return ui::setFocus(this); }
    bool CanFocus() const { return ui::canFocus(this); }

protected:
    TColor color_ = clDefault;

private:
    // Qt's setFocus skips the exit and enter handlers and cannot report their failure: a
    // control of this layer takes the focus through SetFocus (or ui::setFocus).
    using W::setFocus;
};

// Runs a control's event: through the guard when no action is running, directly otherwise.
void fire(const NotifyEvent& ev, QObject* sender);

// ---- static controls -------------------------------------------------------------------

class Label : public Control<QLabel> {
public:
    explicit Label(QWidget* parent, const std::string& caption = {});
    void setCaption(const std::string& c);
    std::string caption() const;
    void setAlignment(Qt::Alignment a) { QLabel::setAlignment(a); }
    // Transparent labels let the parent's colour show through (the default).
    void setTransparent(bool on);
    // The control a mnemonic moves the focus to.
    void setFocusControl(QWidget* w) { setBuddy(w); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// A panel: a container with an optional centred caption, a bevel and a colour.
class Panel : public Control<QFrame> {
public:
    enum class Bevel { None, Raised, Lowered };
    explicit Panel(QWidget* parent, const std::string& caption = {});
    void setCaption(const std::string& c);
    std::string caption() const;
    void setBevel(Bevel outer);
    void setCaptionAlignment(Qt::Alignment a);
    QLabel* captionLabel() const { return caption_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QLabel* caption_;
};

class GroupBox : public Control<QGroupBox> {
public:
    explicit GroupBox(QWidget* parent, const std::string& caption = {});
    void setCaption(const std::string& c) { setTitle(qstr(c)); }
    std::string caption() const { return str(title()); }
};

// A line or box drawn for separation.
class Bevel : public Control<QFrame> {
public:
    enum class Shape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };
    explicit Bevel(QWidget* parent, Shape shape = Shape::BottomLine);
    void setShape(Shape s);
    Shape shape() const { return shape_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Shape shape_;
};

class Image : public Control<QLabel> {
public:
    explicit Image(QWidget* parent);
    void setPicture(const QPixmap& p);
    void setPictureFile(const std::string& path);
    void clearPicture();
    bool hasPicture() const;
    void setStretch(bool on);
    void setCenter(bool on);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void refresh();
    QPixmap picture_;
    bool stretch_ = false;
    bool center_ = false;
};

// ---- buttons -------------------------------------------------------------------------------

// A flat tool-bar button: caption with mnemonic, hint, optional glyph.
class SpeedButton : public Control<QToolButton> {
public:
    explicit SpeedButton(QWidget* parent, const std::string& caption = {}, const std::string& hint = {});
    void setCaption(const std::string& c);
    std::string caption() const { return caption_; }
    void setGlyph(const QIcon& icon);
    // Runs onClick (through the guard when no action is running), enabled or not.
    void click();
    // Keeps the button pressed (a toggle group of one).
    void setDown(bool on);
    bool down() const { return isChecked(); }
    void setAllowAllUp(bool on) { setCheckable(on); }

private:
    std::string caption_;
};

// A push button; with a modal result, clicking it also closes its modal form with that result.
class Button : public Control<QPushButton> {
public:
    explicit Button(QWidget* parent, const std::string& caption = {});
    void setCaption(const std::string& c) { setText(qstr(c)); }
    std::string caption() const { return str(text()); }
    void setModalResult(int r) { modalResult_ = r; }
    int modalResult() const { return modalResult_; }
    void click();

private:
    int modalResult_ = 0;
};

// A strip of tool buttons of the same size, left to right.
class ToolBar : public Control<QFrame> {
public:
    explicit ToolBar(QWidget* parent, int buttonWidth = 70, int buttonHeight = 26);
    SpeedButton* addButton(const std::string& name, const std::string& caption, const std::string& hint = {});
    // A button placed at `index` among the strip's items (0 = first).
    SpeedButton* insertButton(int index, const std::string& name, const std::string& caption,
                              const std::string& hint = {});
    // A separator gap (a panel in the strip).
    QWidget* addSeparator(const std::string& name = {}, int width = 8);
    void addWidget(QWidget* w);
    int buttonWidth() const { return bw_; }
    int buttonHeight() const { return bh_; }
    std::vector<SpeedButton*> buttons() const;

private:
    int bw_, bh_;
};

// ---- pages ---------------------------------------------------------------------------------

class PageControl;

class TabSheet : public Control<QWidget> {
public:
    TabSheet(PageControl* owner, const std::string& caption);
    void setCaption(const std::string& c);
    std::string caption() const { return caption_; }
    // Hidden pages keep their place and come back where they were.
    void setTabVisible(bool on);
    bool tabVisible() const { return tabVisible_; }
    int pageIndex() const;
    PageControl* pageControl() const { return owner_; }

private:
    friend class PageControl;
    PageControl* owner_;
    std::string caption_;
    bool tabVisible_ = true;
};

class PageControl : public Control<QTabWidget> {
public:
    explicit PageControl(QWidget* parent);
    TabSheet* addPage(const std::string& name, const std::string& caption);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    TabSheet* page(int i) const { return pages_.at(static_cast<size_t>(i)); }
    TabSheet* activePage() const;
    // Makes a page the active one without running onChange (as assigning ActivePage does).
    void setActivePage(TabSheet* p);
    // Index of the active page among all pages (visible or not), -1 when none.
    int activePageIndex() const;
    void setActivePageIndex(int i) { setActivePage(page(i)); }
    // Runs after the user (or selectPage) changed the page; onChanging may refuse.
    std::function<void(QObject* sender, bool& allow)> onChanging;
    // Changes the page as the user would: onChanging, then onChange.
    void selectPage(TabSheet* p);

private:
    friend class TabSheet;
    void syncTabs();
    std::vector<TabSheet*> pages_;
    bool syncing_ = false;
    int lastIndex_ = -1;
};

// ---- edits ---------------------------------------------------------------------------------

// A one-line edit, with an optional edit mask ("LLL 0A00", "999.999.999-99;1;_").
class Edit : public Control<QLineEdit> {
public:
    explicit Edit(QWidget* parent, const std::string& text = {});
    // The text as the control shows it (with a mask: literals and blanks included).
    std::string text() const;
    void setText(const std::string& t);
    void setReadOnly(bool on);
    void setMaxLength(int n) { QLineEdit::setMaxLength(n > 0 ? n : 32767); }
    // Upper-case typing ("Série / Sub-Série").
    void setCharCase(bool upper);
    void setEditMask(const std::string& mask);
    const rtl::EditMask& editMask() const { return mask_; }
    // With a mask: the value the mask keeps (literals kept or not); otherwise the text.
    std::string maskedValue() const;
    void selectAll() { QLineEdit::selectAll(); }
    // Leaving a masked edit whose text was changed checks that every required position is
    // filled (an entirely blank text is accepted).
    void controlExit() override;

protected:
    void checkMask() const;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void applyReadOnlyColour();
    rtl::EditMask mask_;
    std::string maskText_;
    bool upper_ = false;
};

class Memo : public Control<QPlainTextEdit> {
public:
    explicit Memo(QWidget* parent);
    // Lines joined with "\n".
    std::string text() const;
    void setText(const std::string& t);
    std::vector<std::string> lines() const;
    void setLines(const std::vector<std::string>& lines);
    void setReadOnly(bool on);
    void setBorder(bool on);
    void setWordWrap(bool on);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class CheckBox : public Control<QCheckBox> {
public:
    explicit CheckBox(QWidget* parent, const std::string& caption = {});
    void setCaption(const std::string& c) { setText(qstr(c)); }
    bool checked() const { return isChecked(); }
    // Changes the state and runs onClick, as a click does.
    void setCheckedByUser(bool on);
    // Changes the state without running onClick.
    void setCheckedSilently(bool on);

protected:
    // Runs before onClick when the user changed the state (a data-aware box writes its field;
    // false puts the state back and skips onClick).
    virtual bool userToggled() { return true; }
    bool silent_ = false;
};

class RadioButton : public Control<QRadioButton> {
public:
    explicit RadioButton(QWidget* parent, const std::string& caption = {});
    bool checked() const { return isChecked(); }
};

// A group box of radio buttons, one per item; itemIndex -1 when none is chosen.
class RadioGroup : public Control<QGroupBox> {
public:
    explicit RadioGroup(QWidget* parent, const std::string& caption = {});
    void setItems(const std::vector<std::string>& items);
    int itemIndex() const;
    void setItemIndex(int i);
    std::string itemText() const;
    int count() const { return static_cast<int>(buttons_.size()); }

private:
    std::vector<QRadioButton*> buttons_;
    bool silent_ = false;
};

class ComboBox : public Control<QComboBox> {
public:
    enum class Style { DropDown, DropDownList };
    explicit ComboBox(QWidget* parent, Style style = Style::DropDownList);
    void setStyle(Style s);
    void setItems(const std::vector<std::string>& items);
    std::vector<std::string> items() const;
    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int i);
    std::string text() const;
    void setText(const std::string& t);
    void setSorted(bool on);
    // Runs when the drop-down list closes.
    NotifyEvent onCloseUp;

protected:
    void hidePopup() override;
    // Runs before onChange and onClick when the user chose an item (false skips them).
    virtual bool userSelected() { return true; }
    bool silent_ = false;
    bool sorted_ = false;
};

// A number with a set count of decimals and an optional thousands separator, in the
// workstation's format ("1.234,56"). Typing accepts digits, one decimal separator (the
// keypad's "." too) and a leading minus, and no digit beyond the set decimals; a pasted or
// set text with more decimals is rounded to them.
class NumEdit : public Control<QLineEdit> {
public:
    explicit NumEdit(QWidget* parent, int decimals = 0, bool thousands = false);
    void setDecimals(int d);
    int decimals() const { return decimals_; }
    void setThousandSeparator(bool on);
    bool thousandSeparator() const { return thousands_; }
    double value() const;
    void setValue(double v);
    // Empty text reads as 0 (as the control shows "0" once left).
    bool isEmpty() const;
    void setReadOnly(bool on);
    std::string text() const { return str(QLineEdit::text()); }
    // The text shown for a value.
    std::string format(double v) const;
    // The text of a value while it is being typed (no thousands separator).
    std::string editingText(double v) const;
    // Reads a text in the workstation's format (thousands separators skipped); an empty text
    // or a lone minus reads 0. False when it is not a number.
    static bool parse(const std::string& text, double& v);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void applyReadOnlyColour();
    void reformat();
    bool acceptChar(QChar c) const;
    // The text the edit would hold with `c` typed at the cursor (over the selection).
    QString typed(QChar c) const;
    int decimals_;
    bool thousands_;
};

// A masked date (or date and time) edit: an empty one shows "  /  /    " ("  /  /       :  :  "
// with the time), and text() returns exactly that.
class DateTimeEdit : public Edit {
public:
    enum class Kind { Date, DateTime };
    explicit DateTimeEdit(QWidget* parent, Kind kind = Kind::Date);
    Kind kind() const { return kind_; }
    // Null when empty.
    std::optional<rtl::TDateTime> dateTime() const;
    // The date, 0 (30/12/1899) when empty; throws rtl::ConvertError for a text that is not a date.
    rtl::TDateTime date() const;
    void setDateTime(std::optional<rtl::TDateTime> v);
    bool isEmpty() const;
    // The empty text of this kind.
    std::string emptyText() const;

private:
    Kind kind_;
};

// The scale's stability lamp: an on/off switch drawn as a lamp.
class Switch : public Control<QWidget> {
public:
    explicit Switch(QWidget* parent);
    bool on() const { return on_; }
    void setOn(bool on);
    void setColors(TColor onColor, TColor offColor);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool on_ = false;
    TColor onColor_ = clLime;
    TColor offColor_ = clGray;
};

} // namespace ui

#pragma once
// --screenshot: walks through the screens the demo data reaches, as a person would with the
// tool bars, pages and buttons, saves each window in front as a PNG named after the form,
// answers or cancels every window it opened and leaves with the list's "Sair".
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

class ScreenTour : public QObject {
public:
    ScreenTour(QString dir, QObject* parent);

    // The module's windows that a person sees: normal windows and dialogs, not menus or tips.
    static bool isScreen(const QWidget* w);
    // The window in front: the modal one, else the active one, else any shown.
    static QWidget* frontWindow();

    enum class Op {
        Shot,   // save the window in front as <file>.png (its own name when file is empty)
        Click,  // press the button `control` of `window`
        Close,  // close the window in front (its close query may ask)
        Page,   // bring the page `control` of `window` to the front of its page control
        Row,    // make the row of the grid `control` showing `text` in a cell the current one
        Choose, // choose `text` in the combo box `control`, as a person picks it from the list
        Type,   // type `text` into the edit `control`, key by key
        Answer, // press the button captioned `text` of the message box in front
    };
    struct Step {
        Op op;
        QString window;
        QString control;
        QString text;
    };
    // A group goes from the list to the screens `reaches` names and back to the list.
    struct Group {
        QString reaches;
        std::vector<Step> steps;
    };

private:
    void tick();
    void runStep(const Step& s, QWidget* front);
    QWidget* window(const QString& name) const;
    template <class T>
    T* control(const Step& s) const;
    // What the step needs is not there (yet): true, and the group is given up after a while.
    bool absent(bool missing, const QString& why);
    void advance(QWidget* front);
    void skip(const QString& why);
    void nextGroup();
    void save(QWidget* w, const QString& file);

    QString dir_;
    std::vector<Group> groups_;
    size_t group_ = 0, step_ = 0;
    int ticks_ = 0;
    bool skipping_ = false;
    QPointer<QWidget> previous_;
    QTimer timer_;
};

/*
 * Holds one process-wide desktop pointer, with a Qt desktop built on first use standing in while
 * it is null.
 */
#include "platform/ui/Desktop.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace ui {

namespace {

class QtDesktop : public Desktop {
public:
    bool openFile(const std::string& path) override {
        // fromLocalFile keeps a # in the path from starting a URL fragment.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
};

QtDesktop& qtDesktop() {
    static QtDesktop d;
    return d;
}

Desktop* installedDesktop = nullptr;

} // namespace

Desktop& desktop() { return installedDesktop ? *installedDesktop : qtDesktop(); }

Desktop* setDesktop(Desktop* d) {
    Desktop* before = installedDesktop;
    installedDesktop = d;
    return before;
}

RecordingDesktop::RecordingDesktop() { previous_ = setDesktop(this); }

// Nested recorders must end in reverse order, or a destroyed one is reinstalled.
RecordingDesktop::~RecordingDesktop() { setDesktop(previous_); }

bool RecordingDesktop::openFile(const std::string& path) {
    opened_.push_back(path);
    return answer;
}

} // namespace ui

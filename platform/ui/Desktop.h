#pragma once
// The one seam for handing a file to the desktop: opening it with the application the
// desktop associates with its type (an image viewer for a scanned card, a PDF reader...).
//
// The Qt implementation asks QDesktopServices. Tests install a RecordingDesktop, which keeps
// the paths it was asked to open and answers as told, so that no test starts an application.
#include <string>
#include <vector>

namespace ui {

class Desktop {
public:
    virtual ~Desktop() = default;
    // True when the desktop took the file.
    virtual bool openFile(const std::string& path) = 0;
};

// The installed desktop; the Qt one unless another was installed.
Desktop& desktop();
// Installs `d` (nullptr: the Qt one again); returns the one installed before.
Desktop* setDesktop(Desktop* d);

// Records the files it is asked to open and opens none. Installs itself for its lifetime.
class RecordingDesktop : public Desktop {
public:
    RecordingDesktop();
    ~RecordingDesktop() override;
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    bool openFile(const std::string& path) override;

    // What openFile answers (true unless told otherwise).
    bool answer = true;
    const std::vector<std::string>& opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
    Desktop* previous_ = nullptr;
};

} // namespace ui

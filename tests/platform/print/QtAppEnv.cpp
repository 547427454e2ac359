// One QApplication for the whole test program (offscreen; the printer setup dialog is a
// widget), scripted dialogs that fail the running test when a dialog comes unexpected, and the
// remembered printers kept in a settings file of the program's own.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/print/TicketPrinter.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

class QtAppEnv : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!QCoreApplication::instance()) app_ = new QApplication(argc_, argv_);
        ui::ScriptedDialogs::setDefaultFailureHook(
            [](const std::string& what) { ADD_FAILURE() << "dialogs: " << what; });
        print::TicketPrinter::setSettingsFile(::testing::TempDir() + "talvo-print-test-" +
                                              std::to_string(::getpid()) + ".ini");
    }
    void TearDown() override {
        std::remove(print::TicketPrinter::settingsFile().c_str());
        ui::ScriptedDialogs::setDefaultFailureHook({});
    }

private:
    int argc_ = 1;
    char name_[16] = "test_print";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new QtAppEnv);

} // namespace

// One QApplication for the whole test program (offscreen), and scripted dialogs that fail
// the running test when a dialog comes that the test did not expect.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <cstdlib>

#include "platform/ui/ScriptedDialogs.h"

namespace {

class QtAppEnv : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!QCoreApplication::instance()) app_ = new QApplication(argc_, argv_);
        ui::ScriptedDialogs::setDefaultFailureHook(
            [](const std::string& what) { ADD_FAILURE() << "dialogs: " << what; });
    }
    void TearDown() override {
        ui::ScriptedDialogs::setDefaultFailureHook({});
    }

private:
    int argc_ = 1;
    char name_[16] = "test_weighing";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new QtAppEnv);

} // namespace

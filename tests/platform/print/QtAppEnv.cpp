// The printer setup dialog is a widget: one Qt application for the program (tests/support), and
// the remembered printers kept in a settings file of the program's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/print/TicketPrinter.h"
#include "tests/support/QtAppEnv.h"

namespace {

// In a folder of the program's own: a printers' file in a folder others may change is not read.
class PrinterSettingsEnv : public ::testing::Environment {
public:
    void SetUp() override {
        char name[] = "/tmp/talvo-print-test-XXXXXX";
        if (::mkdtemp(name)) folder_ = name;
        print::TicketPrinter::setSettingsFile(folder_ + "/PRINTERS.INI");
    }
    void TearDown() override {
        if (!folder_.empty()) (void)std::system(("rm -rf '" + folder_ + "'").c_str());
    }

private:
    std::string folder_;
};

[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new PrinterSettingsEnv);

} // namespace

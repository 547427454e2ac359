// The printer setup dialog is a widget: one Qt application for the program (tests/support), and
// the remembered printers kept in a settings file of the program's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "platform/print/TicketPrinter.h"
#include "tests/support/QtAppEnv.h"

namespace {

class PrinterSettingsEnv : public ::testing::Environment {
public:
    void SetUp() override {
        print::TicketPrinter::setSettingsFile(::testing::TempDir() + "talvo-print-test-" + std::to_string(::getpid()) +
                                              ".ini");
    }
    void TearDown() override { std::remove(print::TicketPrinter::settingsFile().c_str()); }
};

[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new PrinterSettingsEnv);

} // namespace

// One QCoreApplication for the whole test program: ports and sockets deliver through its loop.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

namespace {

class CoreAppEnv : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[24] = "test_platform_devices";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreAppEnv);

} // namespace

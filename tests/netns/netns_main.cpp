// GoogleTest under a QApplication (offscreen) inside a private network namespace with the
// addresses the end-to-end tests give the simulator. Every test fails, saying why, when
// the namespace cannot be made.
#include "tests/netns/netns.h"
#include "tests/netns/netns_addresses.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

namespace {

class NamespaceCheck : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(netns::failure().empty()) << netns::failure(); }
};

} // namespace

int main(int argc, char** argv)
{
    netns::enter(argc, argv, {netns::kLeadingBlock, netns::kSecondInterface});
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new NamespaceCheck);
    return RUN_ALL_TESTS();
}

// Shutdown with every delivered plug-in loaded: each record goes back to the plug-in that
// made it (its Free export clears the host's pointer), every table is emptied, and under
// the sanitizers nothing a plug-in allocated is left behind.
#include "window_fixture.h"

namespace {

using MainWindowShutdown = WindowFixture;

TEST_F(MainWindowShutdown, EveryRecordGoesBackToItsOwnPlugin)
{
    CopyPlugins(DeliveredPlugins());
    TForm1& f = Start();
    const int32_t cards = f.FHost.FCardLibCount;
    const int32_t leading = f.FHost.FOSLibCount;
    ASSERT_GT(cards, 0);
    ASSERT_GT(leading, 0);
    ASSERT_EQ(f.FHost.FUploaders.Count, 2);
    for (int32_t i = 0; i < cards; ++i) ASSERT_NE(f.FHost.FCardParams[i], nullptr);
    for (int32_t i = 0; i < leading; ++i) ASSERT_NE(f.FHost.FOSParams[i], nullptr);

    ASSERT_TRUE(f.close());
    EXPECT_EQ(f.FHost.FCardLibCount, 0);
    EXPECT_EQ(f.FHost.FOSLibCount, 0);
    EXPECT_EQ(f.FHost.FUploaders.Count, 0);
    for (int32_t i = 0; i < cards; ++i) EXPECT_EQ(f.FHost.FCardParams[i], nullptr) << "block description " << i;
    for (int32_t i = 0; i < leading; ++i) EXPECT_EQ(f.FHost.FOSParams[i], nullptr) << "leading block " << i;
    EXPECT_TRUE(boxes.empty());
}

} // namespace

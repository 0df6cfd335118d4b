// Every recorded calibrate call must give back the same result, status, coefficient bits and
// report: the fitting code may get faster, never different.
#include "corpus.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CalibrateCorpus, EveryRecordedCallAnswersBitForBit)
{
    std::string error;
    const std::vector<corpus::Record> records = corpus::readCorpus(CALIBRATE_CORPUS, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GE(records.size(), 3000u);

    int differing = 0;
    std::set<std::int32_t> statuses;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const corpus::Outcome outcome = corpus::run(records[i].call);
        statuses.insert(outcome.status);
        const std::string why = corpus::difference(records[i].outcome, outcome);
        if (why.empty())
            continue;
        // A handful of differences tell what went wrong; thousands would only hide it.
        if (++differing <= 5)
            ADD_FAILURE() << "call " << i << " (" << records[i].call.points.size() << " points, m = "
                          << records[i].call.m << "): " << why;
    }
    EXPECT_EQ(differing, 0) << "calls answering differently";
    // The corpus reaches the failing steps and the refusals, not only clean fits.
    for (std::int32_t status : {0, 1, 2, 3, -3})
        EXPECT_TRUE(statuses.count(status)) << "no call ends with status " << status;
}

} // namespace

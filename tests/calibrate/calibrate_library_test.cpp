// The deliverable Calibrate.so, loaded and called the way the calibration dialogs do.
#include "calibrate/calibrate_api.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test loads the built library and looks up the export before it runs. A failed ASSERT in
// SetUp stops the test before calibrate_ is called.
class CalibrateLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(library_.load(CALIBRATE_LIBRARY, &error)) << error;
        calibrate_ = library_.function<CalibrateFunction>(clbr::kCalibrateExport);
        ASSERT_NE(calibrate_, nullptr);
    }

    platform::DynamicLibrary library_;
    CalibrateFunction calibrate_ = nullptr;
};

} // namespace

// The references 10, 20, 30 over the reading midpoints 100.5, 200.5, 300.5 give a slope of 0.1 and
// an intercept of 10 − 10.05 = −0.05.
TEST_F(CalibrateLibrary, FitsThroughTheExport)
{
    const TClbrPoint points[] = {{100.0, 101.0, 10.0}, {200.0, 201.0, 20.0}, {300.0, 301.0, 30.0}};
    double coef[2] = {};
    std::int32_t status = -99;
    // The capture keeps the printed report out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(calibrate_(3, points, 2, coef, 0.5, &status), clbr::kResultRan);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(coef[1], 0.1, 1e-3);
    EXPECT_NEAR(coef[0], -0.05, 0.1);

    // Three points with three coefficients are refused, because the points must outnumber the
    // coefficients.
    EXPECT_EQ(calibrate_(3, points, 3, coef, 0.5, &status), clbr::kResultInvalidInput);
    EXPECT_EQ(status, clbr::kStatusBadArguments);
}

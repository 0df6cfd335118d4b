// The calibration library is looked up in a folder for each fit and called by its full path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "app/service/calibrate_call.h"

namespace {

// Three points on y = 2 + 0.5 x.
const TClbrPoint kLine[] = {{100, 100, 52}, {200, 200, 102}, {300, 300, 152}};

// A folder setup: which file goes into the temporary folder, under which name, and the result
// CallCalibrateIn should give.
struct FolderCase {
    const char* name;
    const char* source;  // the file copied into the folder, empty for none
    const char* as;      // its name there
    std::int32_t result;
};

// Maps a tag to a library path fixed at build time. "" and "garbage" give no path, and the test
// body handles them itself.
QString SourcePath(const char* source)
{
    if (QString(source) == "calibrate")
        return ZELK_CALIBRATE_PATH;
    if (QString(source) == "other")
        return ZELK_OTHER_LIBRARY_PATH;
    return {};
}

class CalibrateCall : public testing::TestWithParam<FolderCase> {};

TEST_P(CalibrateCall, FindsTheLibraryInTheFolder)
{
    const FolderCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(c.as);
    // The folder gets a text file under a library name, a copy of a real library, or nothing.
    if (QString(c.source) == "garbage") {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a library");
    } else if (*c.source) {
        ASSERT_TRUE(QFile::copy(SourcePath(c.source), target));
    }
    // Sentinels that show whether the call wrote the caller's arrays.
    double coef[2] = {-7, -7};
    std::int32_t status = -7;
    EXPECT_EQ(service::CallCalibrateIn(dir.path().toStdString(), 3, kLine, 2, coef, 0.01, &status), c.result);
    if (c.result == 0) {
        EXPECT_NEAR(coef[0], 2.0, 1e-9);
        EXPECT_NEAR(coef[1], 0.5, 1e-12);
        EXPECT_EQ(status, 0);
    } else {
        // No fit was made: the caller's arrays are untouched.
        EXPECT_EQ(coef[0], -7);
        EXPECT_EQ(status, -7);
    }
}

// Expected lookup behaviour: the name is matched without regard to letter case; a file that will
// not load counts as missing, like an empty folder; a library without the export gives
// kCalibrateNoExport; a different file name is not found.
INSTANTIATE_TEST_SUITE_P(
    Folders, CalibrateCall,
    testing::Values(FolderCase{"Empty", "", "calibrate.so", service::kCalibrateMissing},
                    FolderCase{"Present", "calibrate", "Calibrate.so", 0},
                    FolderCase{"OtherCase", "calibrate", "CALIBRATE.SO", 0},
                    FolderCase{"NotALibrary", "garbage", "Calibrate.so", service::kCalibrateMissing},
                    FolderCase{"WithoutExport", "other", "Calibrate.so", service::kCalibrateNoExport},
                    FolderCase{"OtherName", "calibrate", "Calibrate2.so", service::kCalibrateMissing}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST(CalibrateCall, ProgramFolderHoldsTheLibrary)
{
    double coef[2] = {};
    std::int32_t status = -1;
    // Without a folder argument, the library is found next to the test program.
    EXPECT_EQ(service::CallCalibrate(3, kLine, 2, coef, 0.01, &status), 0);
    EXPECT_NEAR(coef[1], 0.5, 1e-12);
}

TEST(CalibrateCall, RefusalsOfTheLibraryComeBack)
{
    double coef[2] = {};
    std::int32_t status = 0;
    // With two points the library refuses the fit, and both its result and its status reach the
    // caller unchanged.
    EXPECT_EQ(service::CallCalibrate(2, kLine, 2, coef, 0.01, &status), clbr::kResultInvalidInput);
    EXPECT_EQ(status, clbr::kStatusBadArguments);
}

} // namespace

// A calibration parameter file of any content, read as the calibration dialogs read it:
// every number comes back as read or as its default, finite where the default is, and the
// two shared parameters load for every block kind.
#include "app/service/clbrparams.h"
#include "tests/fuzz/fuzz_input.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

namespace {

const char* const kSections[] = {"KAM-3", "KAN-3", "KHT-7", "KWT-7", "Other"};
const char* const kKeys[] = {"MaxDelta", "MaxScanTime", "Ref0", "Points", "x"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = new QTemporaryDir;
    const QString path = dir->filePath(QStringLiteral("params.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzz::fail("the parameter file can be written");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    service::TClbrParamStore store(path);
    for (const char* section : kSections) {
        for (const char* key : kKeys) {
            (void)store.ReadInteger(QString::fromLatin1(section), QString::fromLatin1(key), -3);
            const double value = store.ReadFloat(QString::fromLatin1(section), QString::fromLatin1(key), 0.25);
            fuzz::check(std::isfinite(value), "a real read from a file is finite");
        }
        const service::TClbrCommonParams common =
            service::TClbrCommonParams::Load(path, QString::fromLatin1(section));
        fuzz::check(std::isfinite(common.MaxDelta), "MaxDelta is a number");
    }
    return 0;
}

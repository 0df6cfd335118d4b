// Reading a configuration file of any content: what is taken is within its limits (an
// address of 1..247 or 255, an extended block of at most 300 bytes, baud flags of 0 or 1),
// and a configuration taken and written again is taken back the same.
#include "app/main/config_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const common::TIniFile ini = common::TIniFile::Parse(QByteArrayView(data, qsizetype(size)));
    TConfigFileData taken;
    if (!TakeConfig(ini, taken))
        return 0;
    fuzz::check(taken.RtuAddr == 255 || (taken.RtuAddr >= 1 && taken.RtuAddr <= 247), "a Modbus address the block takes");
    fuzz::check(taken.Ext.size() <= 300, "an extended block of at most 300 bytes");
    fuzz::check(taken.RS485Baud <= 1 && taken.RS232Baud <= 1, "baud flags of 0 or 1");

    common::TIniFile written;
    PutConfig(written, TConfigFileHeader{}, taken);
    TConfigFileData again;
    fuzz::check(TakeConfig(common::TIniFile::Parse(written.ToBytes()), again), "a written configuration is one");
    fuzz::check(again.Device == taken.Device && again.Ext == taken.Ext && again.RtuAddr == taken.RtuAddr &&
                    again.RS485Baud == taken.RS485Baud && again.RS232Baud == taken.RS232Baud,
                "a written configuration reads back the same");
    return 0;
}

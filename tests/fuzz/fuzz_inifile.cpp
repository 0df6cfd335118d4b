// The INI codec with any file bytes, then reads and writes of any values under section and
// key names as the program uses them: what is read before saving reads the same from the
// saved bytes, and a written value is there after saving.
#include "common/inifile.h"
#include "platform/cp1251.h"
#include "tests/fuzz/fuzz_input.h"

#include <QRegularExpression>
#include <vector>

namespace {

// A name as the program writes them: no line break, no '=', no brackets, no comment mark.
QString name(fuzz::Input& in)
{
    static const char* const kNames[] = {"Connection", "IpAddr", "RecentFile1", "Count", "", "Options"};
    if (in.flag())
        return QString::fromLatin1(kNames[in.below(int(std::size(kNames)))]);
    QString text = QString::fromStdString(platform::cp1251ToUtf8(in.text(12)));
    text.remove(QRegularExpression(QStringLiteral("[\\r\\n=\\[\\];]")));
    return text;
}

struct Probe {
    QString section, key;
};

void checkSame(const common::TIniFile& a, const common::TIniFile& b, const std::vector<Probe>& probes)
{
    for (const Probe& p : probes) {
        fuzz::check(a.ReadString(p.section, p.key, QStringLiteral("\x01")) ==
                        b.ReadString(p.section, p.key, QStringLiteral("\x01")),
                    "a value reads the same from the saved bytes");
        fuzz::check(a.ReadInteger(p.section, p.key, -7) == b.ReadInteger(p.section, p.key, -7),
                    "a number reads the same from the saved bytes");
        fuzz::check(a.SectionExists(p.section) == b.SectionExists(p.section), "a section is there after saving");
        fuzz::check(a.ValueExists(p.section, p.key) == b.ValueExists(p.section, p.key), "a key is there after saving");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const std::vector<uint8_t> file = in.bytes(255);
    common::TIniFile ini = common::TIniFile::Parse(QByteArrayView(file.data(), qsizetype(file.size())));
    std::vector<Probe> probes;
    for (int k = 0; k < 8 && !in.empty(); ++k) {
        Probe p{name(in), name(in)};
        switch (in.byte() % 3) {
        case 0: {
            const QString value = QString::fromStdString(platform::cp1251ToUtf8(in.text(40)));
            ini.WriteString(p.section, p.key, value);
            break;
        }
        case 1: ini.WriteInteger(p.section, p.key, int(in.dword())); break;
        default: break;
        }
        probes.push_back(p);
    }
    const common::TIniFile saved = common::TIniFile::Parse(ini.ToBytes());
    checkSame(ini, saved, probes);
    fuzz::check(saved.ToBytes() == ini.ToBytes(), "saving again gives the same bytes");
    return 0;
}

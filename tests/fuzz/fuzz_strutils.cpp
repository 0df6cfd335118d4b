// The general library's parsing helpers with any text (UTF-8 or Windows-1251 bytes): the
// parameter lists and their copy into a caller's buffer of exactly the size handed over,
// line counts, patterns, identifier maps, numbers, and the file-name and command-line helpers.
#include "common/extfileutils.h"
#include "common/extstrutils.h"
#include "common/extsysutils.h"
#include "platform/cp1251.h"
#include "tests/fuzz/fuzz_input.h"

#include <memory>

namespace {

// The map holds zero, a negative value, the largest int32 and a name in Cyrillic letters, so the
// lookups meet both signs, the top of the range and text outside Latin-1.
const common::TIdentMapEntry kMap[] = {{0, QStringLiteral("clBlack")}, {255, QStringLiteral("clRed")},
                                       {-1, QStringLiteral("clNone")}, {0x7FFFFFFF, QStringLiteral("Макс")}};

QString text(fuzz::Input& in, size_t max, bool cp1251)
{
    const std::string bytes = in.text(max);
    // With cp1251 the bytes are converted from Windows-1251 to UTF-8 first; QString::fromStdString
    // then reads the result as UTF-8.
    return QString::fromStdString(cp1251 ? platform::cp1251ToUtf8(bytes) : bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    // The top bit of this byte picks the encoding and its low three bits pick the helper group, so
    // each group is reached with both encodings; for example 0x85 means Windows-1251 and case 5.
    const uint8_t what = in.byte();
    const bool cp1251 = what & 0x80;
    const QString a = text(in, 255, cp1251);
    const QString b = text(in, 64, cp1251);
    switch (what % 8) {
    case 0: {
        QStringList list;
        common::ExtractParamList(a, list);
        const int maxLength = in.below(300);
        // maxLength runs from 0 to 299; at 0 no buffer is made, so ExpandParamList gets a null
        // pointer with length 0 and may report only 0 copied.
        std::unique_ptr<char[]> buffer(maxLength > 0 ? new char[size_t(maxLength)] : nullptr);
        const int copied = common::ExpandParamList(list, buffer.get(), maxLength);
        // copied must stay below maxLength to leave room for the NUL at index copied, which the
        // next check reads; maxLength 1 therefore allows only an empty copy.
        fuzz::check(copied >= 0 && (maxLength == 0 ? copied == 0 : copied < maxLength), "the copy fits the buffer");
        if (maxLength > 0)
            fuzz::check(buffer[size_t(copied)] == '\0', "the copy ends in its NUL");
        for (const QString& line : list)
            fuzz::check(line.contains(QLatin1Char('=')), "only name=value entries are kept");
        break;
    }
    case 1:
        fuzz::check(common::GetLineCount(a) >= 0, "a line count");
        (void)common::AnsiCompareStrEx(a, b, in.flag(), in.flag());
        break;
    case 2: {
        common::IdentToIntExEnabled = in.flag();
        int32_t value = 0;
        (void)common::IdentToIntEx(a, value, kMap);
        (void)common::IdentToIntDef(a, -5, kMap);
        (void)common::GetIdentNameIndexDef(a, -1, kMap);
        break;
    }
    case 3: (void)common::StrToFloatDef(a, 1.5); break;
    case 4: {
        // The limit runs from -10 to 109, so CompressFilePath also gets zero and negative lengths.
        const int maxLength = in.below(120) - 10;
        const QString shown = common::CompressFilePath(a, maxLength);
        (void)common::ValidateFileName(a);
        (void)common::ExtractFileNameEx(a, in.flag());
        (void)common::MakeBakName(a);
        (void)shown;
        break;
    }
    case 5: {
        QString server, local;
        common::SplitServerPath(a, server, local);
        (void)common::ExtractServerName(a, b);
        (void)common::RemoveServerName(a);
        break;
    }
    case 6: {
        QString parameters;
        (void)common::SplitCmdLine(a, parameters);
        (void)common::SplitCmdLine(b);
        break;
    }
    default: {
        // The padding character is b's first character, or a space when b is empty.
        const QChar ch = b.isEmpty() ? QLatin1Char(' ') : b.at(0);
        // Lengths run from -100 to 499, so padding and truncation also get negative targets and
        // targets shorter than a.
        const int length = in.below(600) - 100;
        fuzz::check(common::InsertCharLeft(a, ch, length).size() >= a.size(), "padding never shortens");
        fuzz::check(common::InsertCharRight(a, ch, length).size() >= a.size(), "padding never shortens");
        (void)common::TruncLeft(a, length);
        (void)common::TruncRight(a, length);
        (void)common::TrimChars(a, common::TCharSet::fromString(b));
        (void)common::RemoveChars(a, common::TCharSet::fromString(b));
        (void)common::ExtractChars(a, b);
        (void)common::RemoveLineBreaks(a);
        (void)common::RemoveDoubleSpace(a);
        (void)common::TrimChar(a, ch);
        break;
    }
    }
    return 0;
}

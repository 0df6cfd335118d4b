// The KHT-7 calibration dialog's rules: rows and entries, readings, errors, texts, enabling.
#include <gtest/gtest.h>

#include <QLocale>
#include <map>

#include "app/service/chanservice_exchange.h"
#include "app/service/kht7clbr_rules.h"

namespace {

using namespace service;

// Entry e gets B = b + e in single slot e and C = c in slot 12 + e. Word 49 packs the date in its
// high half: year minus 1980 from bit 9, month from bit 5, day in the low bits. DateText shows
// this as 17.05.2024, and the low half carries 10 << 11.
TKHT7ChanRecord RecordWithSlopes(float b, float c)
{
    TKHT7ChanRecord record;
    for (int e = 0; e < kKHT7Entries; ++e) {
        record.SetSingle(e, b + e);
        record.SetSingle(12 + e, c);
    }
    record.SetWord(49, (uint32_t((2024 - 1980) << 9 | 5 << 5 | 17) << 16) | (10 << 11));
    return record;
}

// The fields are, in order, an error count, an exception flag, a fault flag, the channel state and
// the raw reading, matching the failure cases below.
TKHT7Sample Good(uint32_t raw)
{
    return {0, false, false, kEntryRead, raw};
}

// The Russian locale makes parsing and texts use a decimal comma. Each entry e starts with current
// B = 1 + e and C = 0, default references and entry 0 current.
class KHT7Rules : public testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian));
        rules.Start(RecordWithSlopes(1.0f, 0.0f));
        rules.SetParams(TKHT7Params::Defaults());
        rules.ResetView();
        rules.SetCurrentEntry(0);
    }
    // The C locale is restored so the locale set here does not leak into later tests.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // A scan of the current entry with the readings given.
    void Scan(std::initializer_list<uint32_t> raws)
    {
        rules.StartScan(rules.CurrentEntry());
        for (uint32_t raw : raws)
            rules.Tick(Good(raw));
        rules.StopScan();
    }

    TKHT7ClbrRules rules;
};

// The cases follow entry = (row % 3) * 4 + row / 3 and row = (entry % 4) * 3 + entry / 4. For
// example, row 4 gives 1 * 4 + 1 = 5, and entry 3 gives 3 * 3 + 0 = 9.
TEST(KHT7Rows, RowsOrderedByRangeThenMode)
{
    struct Case {
        int row, entry;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{2, 8}, Case{3, 1}, Case{4, 5}, Case{5, 9}, Case{9, 3},
                          Case{10, 7}, Case{11, 11}}) {
        EXPECT_EQ(KHT7EntryOfRow(c.row), c.entry) << c.row;
        EXPECT_EQ(KHT7RowOfEntry(c.entry), c.row) << c.entry;
    }
    // The round trip covers all 12 entries, so the two mappings are inverse permutations.
    for (int e = 0; e < kKHT7Entries; ++e)
        EXPECT_EQ(KHT7EntryOfRow(KHT7RowOfEntry(e)), e);
}

TEST_F(KHT7Rules, GridTextsOfARow)
{
    // Row 4 is entry 5: range 2, mode b.
    EXPECT_EQ(rules.CellText(4, kColMode), "2b");
    // In these rows the range top is one above the default reference: 424 for 423 and 4998 for
    // 4997.
    EXPECT_EQ(rules.CellText(4, kColRange), "0...424 Ом");
    EXPECT_EQ(rules.CellText(4, kColRef), "423");
    EXPECT_EQ(rules.CellText(11, kColRange), "0...4998 Ом");
    EXPECT_EQ(rules.CellText(11, kColMode), "4c");
    // Reading and error columns stay empty until the entry has a scan.
    EXPECT_EQ(rules.CellText(0, kColMin), "");
    EXPECT_EQ(rules.CellText(0, kColErrNew), "");
}

TEST_F(KHT7Rules, ReferenceIsTakenOnlyStrictlyInsideTheRange)
{
    struct Case {
        const char* text;
        bool taken;
    };
    // The reference must lie strictly between 0 and 158, so 158, 0 and -1 fail. Under the Russian
    // locale "157,5" parses but "157.5" does not, and surrounding spaces are trimmed.
    for (const Case& c : {Case{"158", false}, Case{"157,5", true}, Case{"0", false}, Case{"-1", false},
                          Case{"abc", false}, Case{"157.5", false}, Case{" 100 ", true}}) {
        // The parameters are reset on each pass so an accepted value from the previous case is not
        // the starting reference.
        rules.SetParams(TKHT7Params::Defaults());
        EXPECT_EQ(rules.RefTextValid(0, c.text), c.taken) << c.text;
        EXPECT_EQ(rules.SetRefText(0, c.text), c.taken) << c.text;
        // A rejected text leaves the default reference 157 in place.
        EXPECT_EQ(rules.Entry(0).Ref, c.taken ? QLocale().toDouble(QString(c.text).trimmed()) : 157) << c.text;
    }
}

TEST_F(KHT7Rules, ScanAveragesReadingsIntoANewSlope)
{
    // Readings of 99, 101 and 100 ohms (0.01 ohm raw) against 157: B = 157 / 100.
    Scan({9900, 10100, 10000});
    const TKHT7Entry& e = rules.Entry(0);
    EXPECT_TRUE(e.Scanned);
    EXPECT_EQ(e.Count, 3);
    EXPECT_DOUBLE_EQ(e.NewB, 1.57);
    EXPECT_EQ(e.NewC, 0);
    // MinConv and MaxConv are the readings times the current B. AbsErrCur is the larger deviation
    // from 157: 157 - 99 = 58 against 101 - 157 = 44.
    EXPECT_DOUBLE_EQ(e.MinConv, 99);   // CurB of entry 0 is 1
    EXPECT_DOUBLE_EQ(e.MaxConv, 101);
    EXPECT_DOUBLE_EQ(e.AbsErrCur, 58);
    // Relative errors divide by the range top 158, not by the reference.
    EXPECT_DOUBLE_EQ(e.RelErrCur, 58.0 / 158 * 100);
    // With B = 1.57 both extremes miss by the same 1.57: 157 - 155.43 and 158.57 - 157.
    EXPECT_DOUBLE_EQ(e.AbsErrNew, 157 - 99 * 1.57);
    EXPECT_DOUBLE_EQ(e.RelErrNew, (157 - 99 * 1.57) / 158 * 100);
    EXPECT_EQ(rules.CellText(0, kColMin), "99");
    // The relative errors, about 36.7 and 0.99, are both marked red.
    EXPECT_TRUE(rules.CellRed(0, kColErrCur));
    EXPECT_TRUE(rules.CellRed(0, kColErrNew));
}

TEST_F(KHT7Rules, ASecondScanContinuesTheSumsAndExtremes)
{
    Scan({10000});
    // Count and sums carry over from the first scan, so NewB uses the average of 100 and 120: 157
    // / 110.
    Scan({12000});
    const TKHT7Entry& e = rules.Entry(0);
    EXPECT_EQ(e.Count, 2);
    EXPECT_DOUBLE_EQ(e.MinDirect, 100);
    EXPECT_DOUBLE_EQ(e.MaxDirect, 120);
    EXPECT_DOUBLE_EQ(e.NewB, 157 / 110.0);
}

TEST_F(KHT7Rules, ZeroAverageGivesTheMarkedError)
{
    // With an average of 0 no slope exists. RelErrNew takes the marker 10001 and AbsErrNew the
    // whole reference.
    Scan({0, 0});
    EXPECT_DOUBLE_EQ(rules.Entry(0).RelErrNew, 10001);
    EXPECT_DOUBLE_EQ(rules.Entry(0).AbsErrNew, 157);
    EXPECT_EQ(rules.CellText(0, kColErrNew), "10001");
}

TEST_F(KHT7Rules, ScanStoppedBeforeItsFirstReadingIsNotScanned)
{
    // A scan with no reading leaves the entry unscanned, so there is nothing to reset.
    Scan({});
    EXPECT_FALSE(rules.Entry(0).Scanned);
    EXPECT_EQ(rules.CellText(0, kColErrNew), "");
    EXPECT_FALSE(rules.Enabling().RstVal);
}

TEST_F(KHT7Rules, ReadingsShowOnlyAfterTheSecondWhileScanning)
{
    // While scanning, the extremes appear only from the second reading, and the new error only
    // once the scan stops.
    rules.StartScan(0);
    rules.Tick(Good(10000));
    EXPECT_EQ(rules.CellText(0, kColMin), "");
    rules.Tick(Good(10100));
    EXPECT_EQ(rules.CellText(0, kColMax), "101");
    EXPECT_EQ(rules.CellText(0, kColErrNew), "");
}

// An error count, exception or fault drops the scan, including its one good reading. A wrong
// channel state stops the scan but keeps that reading as a scanned result.
TEST_F(KHT7Rules, TickFailuresStopTheScan)
{
    struct Case {
        const char* name;
        TKHT7Sample sample;
        const char* message;
        bool scanned;  // the stopped scan counts
        int count;     // the readings it leaves in the entry
    };
    const Case cases[] = {
        {"errors", {4, false, false, kEntryRead, 1}, "Ошибка чтения данных", false, 0},
        {"exception", {0, true, false, kEntryRead, 1}, "Ошибка чтения данных", false, 0},
        {"fault", {0, false, true, kEntryRead, 1}, "Ошибка чтения данных", false, 0},
        {"state", {0, false, false, kClbrReady, 1}, "Ошибка текущего режима канала карты.", true, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        rules.StartScan(0);
        rules.Tick(Good(10000));
        const TKHT7Tick tick = rules.Tick(c.sample);
        EXPECT_EQ(tick.Message, c.message) << c.name;
        // None of the failures keeps the timer running, unlike the good tick checked below.
        EXPECT_FALSE(tick.KeepTimer) << c.name;
        EXPECT_TRUE(tick.ScanStopped) << c.name;
        EXPECT_FALSE(rules.Scanning()) << c.name;
        EXPECT_EQ(rules.Entry(0).Scanned, c.scanned) << c.name;
        EXPECT_EQ(rules.Entry(0).Count, c.count) << c.name;
    }
    // The read error is shown once until a good reading.
    SetUp();
    EXPECT_FALSE(rules.Tick({4, false, false, kEntryRead, 1}).Message.isEmpty());
    EXPECT_TRUE(rules.Tick({4, false, false, kEntryRead, 1}).Message.isEmpty());
    EXPECT_TRUE(rules.Tick(Good(1)).KeepTimer);
    EXPECT_FALSE(rules.Tick({4, false, false, kEntryRead, 1}).Message.isEmpty());
}

// A scan that a read error stops is dropped: its readings, the last of them taken while the
// exchanges were already failing, leave the entry as the scan found it. The next scan averages
// only readings of an answering line, and a scanned entry keeps the slope it had.
TEST_F(KHT7Rules, AScanStoppedByAReadErrorIsDropped)
{
    // The raw value 30000 would raise the average if the failed tick counted.
    const TKHT7Sample failed{4, false, false, kEntryRead, 30000};
    rules.StartScan(0);
    rules.Tick(Good(20000));
    rules.Tick(Good(20000));
    EXPECT_EQ(rules.Tick(failed).Message, "Ошибка чтения данных");
    EXPECT_FALSE(rules.Entry(0).Scanned);
    EXPECT_EQ(rules.Entry(0).Count, 0);
    EXPECT_EQ(rules.CellText(0, kColMin), "");
    EXPECT_FALSE(rules.Enabling().RstVal);
    // This single 100 ohm reading alone gives 157 / 100 = 1.57 and a maximum of 100, which shows
    // the two 200 ohm readings were discarded.
    Scan({10000});
    EXPECT_DOUBLE_EQ(rules.Entry(0).NewB, 1.57) << "the dropped readings went into the average";
    EXPECT_DOUBLE_EQ(rules.Entry(0).MaxDirect, 100);

    // Dropping a later scan restores the earlier result: Count 1, B 1.57 and MaxConv 100 = 100 *
    // current B 1. Reset therefore stays available.
    rules.StartScan(0);
    rules.Tick(Good(30000));
    rules.Tick(failed);
    EXPECT_TRUE(rules.Entry(0).Scanned);
    EXPECT_EQ(rules.Entry(0).Count, 1);
    EXPECT_DOUBLE_EQ(rules.Entry(0).NewB, 1.57);
    EXPECT_DOUBLE_EQ(rules.Entry(0).MaxConv, 100);
    EXPECT_TRUE(rules.Enabling().RstVal);
}

TEST_F(KHT7Rules, TickConvertsWithTheCurrentEntry)
{
    rules.SetCurrentEntry(3);  // B = 4, C = 0 in the record
    const TKHT7Tick tick = rules.Tick(Good(12345));
    EXPECT_TRUE(tick.Shown);
    // The raw reading is in 0.01 ohm units, so 12345 is 123.45 ohm, and Conv multiplies it by the
    // entry's B of 4.
    EXPECT_DOUBLE_EQ(tick.Direct, 123.45);
    EXPECT_DOUBLE_EQ(tick.Conv, 123.45 * 4);
}

TEST_F(KHT7Rules, ScanEndsOnceItsTimeExceedsTheMaximum)
{
    TKHT7Params params = TKHT7Params::Defaults();
    params.MaxScanTime = 1000;
    rules.SetParams(params);
    rules.StartScan(0);
    int ticks = 0;
    // The cap of 100 ticks only keeps a scan that never ends from looping forever.
    while (rules.Scanning() && ticks < 100) {
        rules.Tick(Good(10000));
        ++ticks;
    }
    // Each tick counts 250 ms. Four ticks reach exactly 1000, which is not beyond the maximum, so
    // the scan stops on the fifth.
    EXPECT_EQ(ticks, 5);  // 1250 ms > 1000 ms
    EXPECT_TRUE(rules.Entry(0).Scanned);
}

TEST_F(KHT7Rules, EnablingFollowsScansAndExpertEdits)
{
    TKHT7Enabling idle = rules.Enabling();
    EXPECT_TRUE(idle.ScanStart && idle.EditVal && idle.ParamBtn && !idle.ScanStop && !idle.OkBtn && !idle.RstVal &&
                !idle.RstAllVal && !idle.BusyCursor);
    rules.StartScan(0);
    TKHT7Enabling scanning = rules.Enabling();
    EXPECT_TRUE(scanning.ScanStop && scanning.BusyCursor);
    EXPECT_FALSE(scanning.ScanStart || scanning.EditVal || scanning.OkBtn || scanning.LoadParam);
    rules.Tick(Good(10000));
    rules.StopScan();
    EXPECT_TRUE(rules.Enabling().RstVal && rules.Enabling().RstAllVal);
    EXPECT_FALSE(rules.Enabling().OkBtn);
    // OK is offered only once all 12 entries are scanned, and resetting any one withdraws it.
    for (int e = 1; e < kKHT7Entries; ++e) {
        rules.SetCurrentEntry(e);
        Scan({10000});
    }
    EXPECT_TRUE(rules.Enabling().OkBtn);
    rules.ResetEntry(5);
    EXPECT_FALSE(rules.Enabling().OkBtn);
    rules.ResetAll();
    EXPECT_FALSE(rules.Enabling().RstAllVal);

    // Expert mode: every B and C edited.
    rules.ToggleExpert();
    rules.SetShowNew(true);
    EXPECT_TRUE(rules.CoefWritable());
    for (int e = 0; e < kKHT7Entries; ++e) {
        EXPECT_TRUE(rules.SetCoefText(e, true, "1,5"));
        EXPECT_FALSE(rules.Enabling().OkBtn);
        EXPECT_FALSE(rules.SetCoefText(e, false, "x"));
        EXPECT_TRUE(rules.SetCoefText(e, false, "0,25"));
    }
    EXPECT_TRUE(rules.Enabling().OkBtn);
    TKHT7ChanRecord record;
    // Finish stores the edited B at slot e and C at slot 12 + e.
    rules.Finish(record, 77);
    EXPECT_EQ(record.Single(4), 1.5f);
    EXPECT_EQ(record.Single(12 + 4), 0.25f);
}

TEST_F(KHT7Rules, FinishWritesEveryEntryAndNeverComputedOnesUnchanged)
{
    rules.SetCurrentEntry(2);
    // With the default reference 498 for entry 2 and an average of 100, B = 4.98.
    Scan({10000, 10000});  // entry 2: B = 498 / 100
    TKHT7ChanRecord record;
    rules.Finish(record, 0x12345678);
    EXPECT_EQ(record.Single(2), float(4.98));
    EXPECT_EQ(record.Single(12 + 2), 0.0f);
    // Entries without a scan keep the record's B, so entry 0 keeps 1 and entry 11 keeps 12.
    // Relative errors go to slots 36 + e (current) and 24 + e (new), and word 49 takes the stamp
    // passed in.
    EXPECT_EQ(record.Single(0), 1.0f);   // current B of entry 0 kept
    EXPECT_EQ(record.Single(11), 12.0f);
    EXPECT_EQ(record.Single(36 + 2), float(rules.Entry(2).RelErrCur));
    EXPECT_EQ(record.Single(24 + 2), float(rules.Entry(2).RelErrNew));
    EXPECT_EQ(record.Word(49), 0x12345678u);
}

TEST_F(KHT7Rules, CoefficientEditsShowCurrentOrNew)
{
    Scan({10000});
    // Before SetShowNew the texts show the current B of 1 + e.
    EXPECT_EQ(rules.CoefText(0, true), "1");
    EXPECT_EQ(rules.CoefText(1, true), "2");
    EXPECT_FALSE(rules.CoefWritable());
    rules.SetShowNew(true);
    EXPECT_EQ(rules.CoefText(0, true), "1,57");
    EXPECT_EQ(rules.CoefText(0, false), "0");
    // Entry 1 has no scan, so its new value is empty; outside expert mode nothing is writable.
    EXPECT_EQ(rules.CoefText(1, true), "");
    EXPECT_FALSE(rules.CoefWritable());
}

TEST_F(KHT7Rules, DialogStartsWithNoCurrentEntryAndTheDate)
{
    TKHT7ClbrRules fresh;
    fresh.Start(RecordWithSlopes(1, 0));
    // A fresh rules object has no current entry until SetCurrentEntry is called.
    EXPECT_EQ(fresh.CurrentEntry(), -1);
    EXPECT_EQ(fresh.DateText(), "Дата предыдущей калибровки канала: 17.05.2024.");
    TKHT7ChanRecord undated;
    fresh.Start(undated);
    // A default-constructed record gives a date of dashes.
    EXPECT_EQ(fresh.DateText(), "Дата предыдущей калибровки канала: --.--.----.");
}

// A store of the calibration parameters as the dialogs read and write them.
struct MapStore {
    std::map<QString, double> values;
    double ReadFloat(const QString& s, const QString& k, double d) { return Get(s + '/' + k, d); }
    // Integers are kept as doubles and converted back on read.
    int ReadInteger(const QString& s, const QString& k, int d) { return int(Get(s + '/' + k, d)); }
    void WriteFloat(const QString& s, const QString& k, double v) { values[s + '/' + k] = v; }
    void WriteInteger(const QString& s, const QString& k, int v) { values[s + '/' + k] = v; }
    double Get(const QString& key, double d) const
    {
        const auto it = values.find(key);
        return it == values.end() ? d : it->second;
    }
};

TEST(KHT7Params, SectionKeysAndDefaults)
{
    const TKHT7Params defaults = TKHT7Params::Defaults();
    const double expected[] = {157, 211, 498, 2498, 315, 423, 997, 4997, 315, 423, 997, 4997};
    for (int e = 0; e < kKHT7Entries; ++e)
        EXPECT_EQ(defaults.Ref[size_t(e)], expected[e]);
    EXPECT_EQ(defaults.MaxDelta, 0.1);
    EXPECT_EQ(defaults.MaxScanTime, 15000);

    TKHT7Params params = defaults;
    params.Ref[3] = 2400.75;
    params.MaxDelta = 0.25;
    MapStore store;
    params.Write(store);
    // Write stores 14 keys. References are written as integers, so 2400.75 becomes 2400, and Read
    // returns that value.
    EXPECT_EQ(store.values.size(), 14u);
    EXPECT_EQ(store.values["KHT-7/Value3"], 2400);  // truncated
    TKHT7Params read = TKHT7Params::Defaults();
    read.Read(store);
    EXPECT_EQ(read.Ref[3], 2400);
    EXPECT_EQ(read.MaxDelta, 0.25);
}

} // namespace

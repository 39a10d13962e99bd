// A long block's entities are decoded on both cores and handed to the sink
// on the caller's thread (src/dwg/ParallelDecode.cpp). The sink must see
// exactly the calls of the read on one thread, in the same order, however
// the entities are split into chunks; and a cancel heard while
// both threads decode stops the read.

#include "CityPlan.h"
#include "DwgWriter.h"
#include "Recorder.h"
#include "drawing/Parallel.h"
#include "dwg/DwgReader.h"
#include "dwg/ParallelDecode_p.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint8_t> fileBytes(const std::string& name)
{
    std::ifstream in(std::string(DWG_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> cityBytes(std::size_t segments)
{
    dwgwrite::DwgWriter writer;
    city::build(writer, segments);
    return writer.bytes();
}

// Everything a read hands over, and what it says at its end.
struct Read {
    Recorder sink;
    readers::ReadResult result;
};

// The split in force for one read; the defaults are back afterwards, and
// so is the second core.
struct Split {
    std::size_t least, window, chunk;
    bool parallel = true;
};

Read readWith(const std::vector<std::uint8_t>& bytes, const Split& split,
              const std::function<bool(double)>& progress = {})
{
    dwg::DecodeSplit& s = dwg::decodeSplit();
    const std::size_t least = s.least, window = s.window, chunk = s.chunk;
    s.least = split.least, s.window = split.window, s.chunk = split.chunk;
    drawing::parallelWork() = split.parallel;
    Read r;
    r.result = dwg::readBuffer(bytes.data(), bytes.size(), r.sink, progress);
    drawing::parallelWork() = true;
    s.least = least, s.window = window, s.chunk = chunk;
    return r;
}

const Split kOneThread{0, 1, 1, false};

struct Case {
    const char* name;
    Split split;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kSplits[] = {
    {"ChunksOfOneWindowOfOne", {0, 1, 1}},
    {"ChunksOfOneWindowOfSeven", {0, 7, 1}},
    {"ChunksOfThreeWindowOfSixtyFour", {0, 64, 3}},
    {"WholeBlockInOneChunk", {0, 1, 1u << 30}},
};

class SameCalls : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (std::thread::hardware_concurrency() < 2)
            GTEST_SKIP() << "one core: the entities are never split";
    }
    static void expectSame(const std::vector<std::uint8_t>& bytes)
    {
        const Read one = readWith(bytes, kOneThread), both = readWith(bytes, GetParam().split);
        ASSERT_EQ(one.result.status, readers::ReadResult::Ok) << one.result.message;
        EXPECT_EQ(both.result.status, readers::ReadResult::Ok) << both.result.message;
        EXPECT_EQ(both.sink.header, one.sink.header);
        EXPECT_EQ(both.sink.linetypes, one.sink.linetypes);
        EXPECT_EQ(both.sink.textDetails, one.sink.textDetails);
        ASSERT_EQ(both.sink.calls.size(), one.sink.calls.size());
        for (std::size_t i = 0; i < one.sink.calls.size(); ++i)
            ASSERT_EQ(both.sink.calls[i], one.sink.calls[i]) << "call " << i;
        EXPECT_EQ(both.result.skipped, one.result.skipped);
        EXPECT_EQ(both.result.invalid, one.result.invalid);
        EXPECT_EQ(both.result.skippedKinds, one.result.skippedKinds);
    }
};

// The city plan: one long chain of model space entities and a block.
TEST_P(SameCalls, CityPlan)
{
    expectSame(cityBytes(3000));
}

// A CAD program's drawing: texts, hatches, polylines with vertices of their
// own, attributes, kinds not drawn.
TEST_P(SameCalls, SampleAC1015)
{
    const std::vector<std::uint8_t> bytes = fileBytes("sample_AC1015.dwg");
    ASSERT_FALSE(bytes.empty());
    expectSame(bytes);
}

INSTANTIATE_TEST_SUITE_P(Splits, SameCalls, testing::ValuesIn(kSplits),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The sample's figures, so that the comparison above is known to cover
// kinds not drawn and entities handed over from inside blocks.
TEST(ParallelDecode, SampleHasWhatTheComparisonNeeds)
{
    const Read one = readWith(fileBytes("sample_AC1015.dwg"), kOneThread);
    ASSERT_EQ(one.result.status, readers::ReadResult::Ok);
    EXPECT_GT(one.result.skipped, 0u);
    EXPECT_GT(one.sink.calls.size(), 100u);
}

// Damage anywhere in the objects: whatever the read makes of it, split it
// makes the same, and neither crashes nor hangs. Bytes flipped one at a
// time at 60 places spread over the file.
TEST(ParallelDecode, DamagedFileReadsAsOnOneThread)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the entities are never split";
    const std::vector<std::uint8_t> good = cityBytes(3000);
    for (std::size_t k = 1; k <= 60; ++k) {
        std::vector<std::uint8_t> bytes = good;
        const std::size_t at = good.size() * k / 61;
        bytes[at] ^= 0x5A;
        const Read one = readWith(bytes, kOneThread), both = readWith(bytes, {0, 2, 1});
        SCOPED_TRACE("byte " + std::to_string(at));
        EXPECT_EQ(both.result.status, one.result.status);
        EXPECT_EQ(both.result.message, one.result.message);
        EXPECT_EQ(both.result.invalid, one.result.invalid);
        EXPECT_EQ(both.sink.calls, one.sink.calls);
    }
}

// MTEXTs whose further columns are MTEXTs of their own, listed by the
// first: each further column is laid out at the first one's column width
// and height, not at its own width, whichever thread decodes it and in
// whichever chunk. Two hundred such texts, each followed by its two columns, in
// chunks of one: the second thread decodes some of them.
TEST(ParallelDecode, LinkedColumnsTakeTheFirstOnesSettingsHoweverSplit)
{
    dwgwrite::DwgWriter w;
    const drawing::Props p;
    constexpr std::size_t kTexts = 200;
    for (std::size_t i = 0; i < kTexts; ++i) {
        drawing::Text t;
        t.mtext = true;
        t.formatted = "first";
        t.first = {double(i) * 20, 0};
        t.referenceWidth = 10;
        dwgwrite::ColumnText main{t, {3 * i + 1, 3 * i + 2}};
        main.text.columns.type = 1;
        main.text.columns.count = 3;
        main.text.columns.width = 4;
        main.text.columns.gutter = 1;
        main.text.columns.definedHeight = 6;
        w.addLinkedColumns(p, main);
        t.formatted = "second";
        w.add(p, t);
        t.formatted = "third";
        w.add(p, t);
    }
    const std::vector<std::uint8_t> bytes = w.bytes();
    const std::string kFirst = "MTEXT \"first\" font txt oblique 0 gen0 width 10 spacing 1 style1 dir1 bg0 columns1x3 w4 "
                               "g1 h6 linked",
                      kLinked = " font txt oblique 0 gen0 width 10 spacing 1 style1 dir1 bg0 columns1x1 w4 g0 h6 linked";
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kTexts; ++i) {
        expected.push_back(kFirst);
        expected.push_back("MTEXT \"second\"" + kLinked);
        expected.push_back("MTEXT \"third\"" + kLinked);
    }
    const Case splits[] = {{"OneThread", kOneThread}, kSplits[0], kSplits[1], kSplits[2]};
    for (const Case& c : splits) {
        SCOPED_TRACE(c.name);
        for (int again = 0; again < 5; ++again) {
            const Read r = readWith(bytes, c.split);
            ASSERT_EQ(r.result.status, readers::ReadResult::Ok) << r.result.message;
            ASSERT_EQ(r.sink.textDetails, expected);
        }
    }
}

// Cancelled once the progress passes half way, while both threads decode in
// chunks of a few entities: the read stops, says so, and hands over no
// more than it had when the cancel was heard.
TEST(ParallelDecode, CancelMidwayStops)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the entities are never split";
    const std::vector<std::uint8_t> bytes = cityBytes(3000);
    const Read whole = readWith(bytes, {0, 4, 4});
    ASSERT_EQ(whole.result.status, readers::ReadResult::Ok);

    std::size_t callsWhenCancelled = 0, progressAfterCancel = 0;
    bool cancelled = false;
    Read cut;
    const auto progress = [&](double f) {
        if (cancelled)
            ++progressAfterCancel;
        if (f >= 0.5 && !cancelled) {
            cancelled = true;
            callsWhenCancelled = cut.sink.calls.size();
        }
        return !cancelled;
    };
    dwg::DecodeSplit& s = dwg::decodeSplit();
    const std::size_t least = s.least, window = s.window, chunk = s.chunk;
    s.least = 0, s.window = 4, s.chunk = 4;
    cut.result = dwg::readBuffer(bytes.data(), bytes.size(), cut.sink, progress);
    s.least = least, s.window = window, s.chunk = chunk;

    EXPECT_EQ(cut.result.status, readers::ReadResult::Cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(progressAfterCancel, 0u);
    EXPECT_EQ(cut.sink.calls.size(), callsWhenCancelled);
    EXPECT_LT(cut.sink.calls.size(), whole.sink.calls.size() * 3 / 4);
}

}  // namespace

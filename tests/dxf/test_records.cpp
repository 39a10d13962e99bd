// The record stream at the viewer's end: whatever bytes arrive, the sink
// sees finite coordinates, known layers and balanced blocks, and a bad
// stream ends as corrupt.

#include "Recorder.h"
#include "dxf/RecordStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Collects everything the writer emits into one string through its output callback; finish is
// called before returning so that whatever it still emits lands in the result too.
std::string encode(const std::function<void(dxf::RecordWriter&)>& write)
{
    std::string bytes;
    dxf::RecordWriter w([&](const char* p, std::size_t n) { bytes.append(p, n); });
    write(w);
    w.finish();
    return bytes;
}

}  // namespace

TEST(DxfRecords, RoundTripInPiecesOfAnySize)
{
    const std::string bytes = encode([](dxf::RecordWriter& w) {
        w.addLayer({"0", {drawing::Colour::Index, 7}, true});
        w.addLayer({"Walls", {drawing::Colour::True, 0x102030}, false});
        w.beginBlock("B", {1, 2});
        w.add(drawing::Props{1, {drawing::Colour::ByBlock, 0}}, drawing::Line{{0, 0}, {1, 1}});
        w.endBlock();
        w.add(drawing::Props{}, drawing::Polyline{{{0, 0, 0.5}, {1, 0, 0}}, true});
        w.add(drawing::Props{}, drawing::Text{"日本", {1, 1}, 2, 0.5, 1, 1, 2});
        w.add(drawing::Props{}, drawing::Insert{"B", {3, 4}, 2, -2, 0.25, 3, 2, 5, 6});
        w.end(4);
    });
    // Pieces of 1 byte split every field across feed calls, 7 bytes cut records at uneven places,
    // and the whole size feeds it all at once; the min trims the last piece, e.g. 5 bytes left
    // with a piece of 7 gives a feed of 5.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, bytes.size()}) {
        SCOPED_TRACE(piece);
        Recorder rec;
        dxf::RecordDecoder d(rec);
        for (std::size_t i = 0; i < bytes.size(); i += piece)
            d.feed(bytes.data() + i, std::min(piece, bytes.size() - i));
        d.close();
        EXPECT_EQ(d.state(), dxf::RecordDecoder::State::Ended);
        // Nothing in this stream is dropped, so the 4 read back here is the count passed to end.
        EXPECT_EQ(d.skipped(), 4u);
        EXPECT_EQ(rec.calls, (std::vector<std::string>{
                                 "LAYER 0 I7", "LAYER Walls T102030 hidden", "BLOCK B 1,2", "LINE L1 BB 0,0 1,1",
                                 "ENDBLK", "POLYLINE L0 BL closed 0,0,0.5 1,0",
                                 "TEXT L0 BL \"日本\" 1,1 h2 rot0.5 wf1 align12",
                                 "INSERT L0 BL B 3,4 s2,-2 rot0.25 3x2 5,6"}));
    }
}

TEST(DxfRecords, UntrustedValuesAreMadeSafe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string bytes = encode([&](dxf::RecordWriter& w) {
        // No layer given: layer "0" is made before the first entity.
        w.add(drawing::Props{7, {drawing::Colour::Index, 999}}, drawing::Line{{0, 0}, {1, 1}});   // unknown layer, bad index
        w.add(drawing::Props{}, drawing::Line{{nan, 0}, {1, 1}});                           // dropped, counted
        w.add(drawing::Props{}, drawing::Circle{{0, 0}, -1});                               // dropped, counted
        w.add(drawing::Props{}, drawing::Arc{{0, 0}, 1, 0, inf});                           // dropped, counted
        w.endBlock();                                                               // no block open: ignored
        w.beginBlock("A", {0, 0});
        w.beginBlock("B", {0, 0});                                                  // A closed first
        drawing::Spline s;
        s.degree = 3;
        s.control = {{0, 0}, {1, 1}};
        s.knots = {0, 0, 1, 1};
        w.add(drawing::Props{}, s);                                                     // too few points
        w.add(drawing::Props{}, drawing::Insert{"A", {0, 0}, 1, 1, 0, 0, 99999, 0, 0});     // array clamped
        // The stream stops without its end: the open block is closed.
    });
    Recorder rec;
    dxf::RecordDecoder d(rec);
    d.feed(bytes.data(), bytes.size());
    d.close();
    // No end record arrived, so the state stays Reading even after close; unlike a record cut in
    // the middle, a stream that stops between records is not corrupt.
    EXPECT_EQ(d.state(), dxf::RecordDecoder::State::Reading);
    // The four dropped items are the line with a NaN, the circle of negative radius, the arc
    // ending at infinity and the spline with two control points for degree 3.
    EXPECT_EQ(d.skipped(), 4u);
    // The first line lands on layer 0 as ByLayer despite its layer 7 and colour index 999, the
    // stray endBlock leaves no call, opening B first closes A, the array count of 99999 comes out
    // as 32767, and the last ENDBLK closes B.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"LAYER 0 I7", "LINE L0 BL 0,0 1,1", "BLOCK A 0,0", "ENDBLK",
                                                   "BLOCK B 0,0", "INSERT L0 BL A 0,0 s1,1 rot0 1x32767 0,0",
                                                   "ENDBLK"}));
}

TEST(DxfRecords, MalformedStreamsEndAsCorrupt)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The four bytes after the record's first byte, which this case treats as the name's length,
    // are set to 0xFFFFFFF0 in host byte order.
    std::string hugeString = encode([](dxf::RecordWriter& w) { w.addLayer({"x", {}, true}); });
    const std::uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(&hugeString[1], &huge, 4);
    std::string hugeCount = encode([](dxf::RecordWriter& w) { w.add(drawing::Props{}, drawing::Polyline{{{0, 0, 0}}, false}); });
    // Likewise the four bytes at offset 11 (1 + 9 + 1), which this case treats as the polyline's
    // vertex count.
    std::memcpy(&hugeCount[1 + 9 + 1], &huge, 4);
    const Case cases[] = {
        {"unknown tag", std::string("\x7f", 1)},
        {"string longer than any record", hugeString},
        {"vertex count beyond any record", hugeCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        dxf::RecordDecoder d(rec);
        // Each case must be refused inside feed itself with nothing passed to the sink first, so a
        // bad tag or length is caught before any record is delivered.
        EXPECT_FALSE(d.feed(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(d.state(), dxf::RecordDecoder::State::Corrupt);
        EXPECT_TRUE(rec.calls.empty());
    }
    // A record cut off at the end of the stream is corrupt once it is closed.
    Recorder rec;
    dxf::RecordDecoder d(rec);
    const std::string line = encode([](dxf::RecordWriter& w) { w.add(drawing::Props{}, drawing::Line{}); });
    // The last byte is held back, so the record is still incomplete when close is called.
    d.feed(line.data(), line.size() - 1);
    d.close();
    EXPECT_EQ(d.state(), dxf::RecordDecoder::State::Corrupt);
}

TEST(DxfRecords, RandomBytesNeverReachTheSinkUnchecked)
{
    // A fixed seed makes every round reproducible, and each assertion prints the round that
    // failed.
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 400, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng() % 4 == 0 ? rng() % 34 : rng());
        Recorder rec;
        dxf::RecordDecoder d(rec);
        d.feed(bytes.data(), bytes.size());
        d.close();
        ASSERT_TRUE(rec.allFinite) << "round " << round;
        int depth = 0;
        for (const std::string& c : rec.calls) {
            // Each BLOCK must open at depth 0 and each ENDBLK close depth 1, so blocks never nest
            // and no end arrives without its block; after the loop every opened block must have
            // been closed.
            if (c.rfind("BLOCK", 0) == 0) {
                ASSERT_EQ(depth++, 0);
            }
            if (c == "ENDBLK") {
                ASSERT_EQ(depth--, 1);
            }
        }
        ASSERT_EQ(depth, 0);
    }
}

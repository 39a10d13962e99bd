// The groups a large file's second thread hands to the reader: the very
// groups of the tokenizer on one thread, values and numbers alike, whichever
// thread parsed a number and however the groups fall into chunks.

#include "dxf/GroupStream_p.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Status = dxf::Tokenizer::Status;

// One group as the reader may see it: code, value, and what real() and
// integer() answer (numbers in %.17g).
std::string shown(const dxf::Group& g)
{
    char text[96];
    double r = 0;
    long long i = 0;
    const bool isReal = g.real(r), isInteger = g.integer(i);
    std::snprintf(text, sizeof text, " real %s%.17g integer %s%lld", isReal ? "" : "no ", isReal ? r : 0.0,
                  isInteger ? "" : "no ", isInteger ? i : 0LL);
    return std::to_string(g.code) + "|" + std::string(g.value) + "|" + (g.binaryNumber ? "binary" : "text") + text;
}

struct Stream {
    std::vector<std::string> groups;
    std::string end;   // status, position, message, binary
    std::size_t realParsed = 0;
};

// Reads the stream to its end. `pause`: after the first group, waits until
// the tokenizing thread has parsed numbers ahead (it does once the ring is
// full), so that chunks parsed by either thread are read.
Stream readAll(dxf::GroupStream& s, dxf::ThreadedGroups* pause = nullptr)
{
    Stream r;
    dxf::Group g;
    Status st;
    while ((st = s.next(g)) == Status::Ok) {
        r.groups.push_back(shown(g));
        r.realParsed += g.realParsed;
        if (pause && r.groups.size() == 1)
            for (int i = 0; i < 1000 && pause->parsedAhead() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.end = std::to_string(int(st)) + " at " + std::to_string(s.position()) + ": " + s.message() +
            (s.binary() ? " (binary)" : "");
    EXPECT_EQ(s.next(g), st);   // once ended, it stays ended
    return r;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void expectSameGroups(const std::string& bytes, const std::vector<std::size_t>& chunkSizes)
{
    readers::MemorySource once(bytes.data(), bytes.size());
    dxf::DirectGroups direct(once, {});
    const Stream expected = readAll(direct);
    for (std::size_t perChunk : chunkSizes) {
        SCOPED_TRACE(std::to_string(perChunk) + " groups a chunk");
        readers::MemorySource src(bytes.data(), bytes.size());
        dxf::ThreadedGroups threaded(src, {}, perChunk);
        const Stream got = readAll(threaded);
        EXPECT_EQ(got.end, expected.end);
        ASSERT_EQ(got.groups.size(), expected.groups.size());
        for (std::size_t i = 0; i < got.groups.size(); ++i)
            ASSERT_EQ(got.groups[i], expected.groups[i]) << "group " << i;
    }
}

}  // namespace

TEST(ThreadedGroups, EveryFixtureGivesTheTokenizersGroups)
{
    std::size_t files = 0;
    for (const char* dir : {DXF_FIXTURES, DXF_FIXTURES "/../dwg"})
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".dxf") {
                SCOPED_TRACE(e.path().filename().string());
                expectSameGroups(fileBytes(e.path().string()), {61, dxf::ThreadedGroups::kGroupsPerChunk});
                ++files;
            }
    EXPECT_GT(files, 100u);
}

// Numbers written oddly, values that are no numbers, and ends of every kind,
// each repeated so that the ring fills and the tokenizing thread parses
// numbers ahead of the reader.
TEST(ThreadedGroups, OddValuesAndEndsWhenNumbersAreParsedAhead)
{
    struct Case {
        const char* name;
        std::string pairs;   // repeated
        std::string tail;
        bool numbers;        // some groups arrive parsed after the pause
    };
    const std::string odd = "10\n1.5\n20\n +2 \n30\n1e999\n40\nnan\n50\n-0\n70\n1.0\n70\n3.5\n90\n12x\n"
                            "160\n9007199254740993\n1\n 12 \n";
    const Case cases[] = {
        {"numbers, then EOF", odd, "0\nEOF\n", true},
        {"CR LF line ends", "10\r\n2.25\r\n8\r\nWALLS\r\n", "0\r\nEOF\r\n", true},
        {"a code that is no number", odd, "x\n1\n", true},
        {"cut inside a pair", odd, "10\n", true},
        {"strings only", "8\nWALLS\n999\ncomment\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        for (int i = 0; i < 200; ++i)
            bytes += c.pairs;
        bytes += c.tail;
        expectSameGroups(bytes, {1, 3, dxf::ThreadedGroups::kGroupsPerChunk});
        readers::MemorySource src(bytes.data(), bytes.size());
        dxf::ThreadedGroups threaded(src, {}, 3);
        const Stream got = readAll(threaded, c.numbers ? &threaded : nullptr);
        EXPECT_EQ(got.realParsed > 0, c.numbers);
    }
}

// The reader lets go halfway, while the tokenizing thread waits for room or
// parses numbers ahead: the stream's end stops and joins it at once.
TEST(ThreadedGroups, LettingGoHalfwayStopsTheThread)
{
    std::string bytes;
    while (bytes.size() < (1u << 20))
        bytes += "10\n1.5\n20\n2.5\n8\nWALLS\n";
    for (std::size_t perChunk : {std::size_t(1), dxf::ThreadedGroups::kGroupsPerChunk}) {
        readers::MemorySource src(bytes.data(), bytes.size());
        dxf::ThreadedGroups threaded(src, {}, perChunk);
        dxf::Group g;
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(threaded.next(g), Status::Ok);
    }
}

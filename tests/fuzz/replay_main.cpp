// Runs a fuzz target's entry point over files, without libFuzzer: every
// argument is a file or a directory whose files (not hidden ones, sorted by
// name) are fed to the target one by one. A target reports a broken property
// by aborting, so a failing input ends the run with its name on stderr.
// Exits 0 once every input has run, 3 when there was none.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsOf(const fs::path& arg) {
    std::vector<fs::path> files;
    if (fs::is_directory(arg)) {
        for (const auto& e : fs::directory_iterator(arg))
            if (e.is_regular_file() && e.path().filename().string().front() != '.')
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(arg);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        if (!fs::exists(argv[i])) {
            std::fprintf(stderr, "replay: %s does not exist\n", argv[i]);
            return 2;
        }
        for (const fs::path& file : inputsOf(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
            if (!in.eof() && in.fail()) {
                std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
                return 2;
            }
            std::fprintf(stderr, "replay: %s\n", file.c_str());
            // A copy of exactly the input's size, so a read past its end is
            // seen by the sanitizers as it would be under libFuzzer.
            std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
            LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    // No input at all is a mistake in the paths, not a pass.
    return count > 0 ? 0 : 3;
}

/*
 * Checks how the program finds its settings file: first the pure path helpers changeFileExt and
 * hasDirectoryPart, then settingsFile itself inside a temporary install tree. The InstallTree
 * fixture makes a private directory with bin and home under it and hands each one to the
 * unprivileged user. settingsFileAs then locks or unlocks bin, runs settingsFile as that user and
 * reads the chosen path back through a pipe. Each row first removes any file beside the program,
 * so one row's file does not decide the next.
 */
#include "Paths.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// Only the last component's extension goes. A dot in a directory name (v1.2) is left alone and
// ".ini" is appended, "viewer.tar.gz" loses just ".gz", and a leading-dot name such as ".viewer"
// counts wholly as an extension, giving "/opt/.ini".
TEST(SettingsPath, ExtensionOfTheLastComponentIsReplaced)
{
    struct Row { const char* program; const char* ini; };
    const Row rows[] = {
        {"/opt/viewer/viewer", "/opt/viewer/viewer.ini"},
        {"build/viewer", "build/viewer.ini"},
        {"./viewer", "./viewer.ini"},
        {"/opt/v1.2/viewer", "/opt/v1.2/viewer.ini"},
        {"/opt/viewer.bin", "/opt/viewer.ini"},
        {"/opt/viewer.tar.gz", "/opt/viewer.tar.ini"},
        {"/opt/.viewer", "/opt/.ini"},
        {"viewer", "viewer.ini"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(paths::changeFileExt(r.program, ".ini"), r.ini) << r.program;
}

// Any slash makes a directory part, even the "./" of the current directory; only a name without a
// slash is bare.
TEST(SettingsPath, BareNamesHaveNoDirectory)
{
    EXPECT_FALSE(paths::hasDirectoryPart("viewer"));
    EXPECT_TRUE(paths::hasDirectoryPart("./viewer"));
    EXPECT_TRUE(paths::hasDirectoryPart("build/viewer"));
    EXPECT_TRUE(paths::hasDirectoryPart("/usr/bin/viewer"));
}

// ------------------------------------------- where an installed program keeps them

namespace {

namespace fs = std::filesystem;

class InstallTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the buffer must be writable, and root is read
        // from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "pathtest.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "bin");
        fs::create_directories(root / "home");
        // All three directories are handed to the unprivileged user so the child can write beside
        // the program and create configuration directories under home.
        for (const fs::path& p : {root, root / "bin", root / "home"})
            ASSERT_TRUE(unprivileged::giveTo(p.string()));
    }
    void TearDown() override
    {
        std::error_code ec;
        // Write permission is restored first so remove_all can delete bin's entries even if a row
        // left it read-only; the error_code keeps teardown from throwing.
        fs::permissions(root / "bin", fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    // settingsFile as the unprivileged user sees it, with the program's
    // directory writable or not.
    std::string settingsFileAs(bool binWritable, const char* xdg, const char* home)
    {
        // Read and execute without write lets the user still reach files in bin but not create one
        // there.
        fs::permissions(root / "bin", binWritable ? fs::perms::owner_all
                                                   : fs::perms::owner_read | fs::perms::owner_exec);
        int out[2];
        // A failed pipe returns text that matches no expected path, so the row fails instead of
        // the whole test.
        if (::pipe(out) != 0)
            return "(no pipe)";
        const std::string exe = (root / "bin/viewer").string();
        // The child's exit status is 0 only when the whole path reached the pipe.
        const int rc = unprivileged::run([&] {
            const std::string path = paths::settingsFile(exe, xdg, home);
            return ::write(out[1], path.data(), path.size()) == static_cast<ssize_t>(path.size()) ? 0 : 1;
        });
        ::close(out[1]);
        std::string result;
        char buf[512];
        // This loop ends at end of file, which only comes once every write end is closed; that is
        // why the parent's own end is closed first.
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
            result.append(buf, static_cast<std::size_t>(n));
        ::close(out[0]);
        // bin is made writable again so the next row and TearDown start from the same state.
        fs::permissions(root / "bin", fs::perms::owner_all);
        return rc == 0 ? result : "(child failed)";
    }
    fs::path root;
};

}  // namespace

TEST_F(InstallTree, SettingsGoWhereTheyCanBeKept)
{
    const std::string r = root.string();
    const std::string xdg = r + "/xdg";
    const std::string home = r + "/home";
    // The two trailing slashes must not reach the result; the expected path has a single
    // separator.
    const std::string xdgSlashes = xdg + "//";
    struct Row {
        const char* name;
        bool binWritable;
        bool fileBeside;
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // The order tested: a writable program directory, or an existing file beside the program,
    // keeps the settings there. Otherwise an absolute, non-empty XDG_CONFIG_HOME is used, then
    // home's .config, and with neither the file goes beside the program again.
    const Row rows[] = {
        {"portable: writable directory", true, false, xdg.c_str(), home.c_str(), r + "/bin/viewer.ini"},
        {"installed: configuration directory", false, false, xdg.c_str(), home.c_str(), xdg + "/viewer.ini"},
        {"installed: a file beside still wins", false, true, xdg.c_str(), home.c_str(), r + "/bin/viewer.ini"},
        {"no XDG_CONFIG_HOME: ~/.config", false, false, nullptr, home.c_str(), home + "/.config/viewer.ini"},
        {"empty XDG_CONFIG_HOME: ~/.config", false, false, "", home.c_str(), home + "/.config/viewer.ini"},
        {"relative XDG_CONFIG_HOME is ignored", false, false, "cfg", home.c_str(), home + "/.config/viewer.ini"},
        {"trailing slashes", false, false, xdgSlashes.c_str(), home.c_str(), xdg + "/viewer.ini"},
        {"nowhere else: beside", false, false, nullptr, nullptr, r + "/bin/viewer.ini"},
    };
    for (const Row& row : rows) {
        // Removing first means only rows with fileBeside set have a file there.
        fs::remove(root / "bin/viewer.ini");
        if (row.fileBeside) {
            // The file is created and handed to the user; no row reads its contents back.
            std::ofstream(root / "bin/viewer.ini") << "[Form]\n";
            unprivileged::giveTo((root / "bin/viewer.ini").string());
        }
        EXPECT_EQ(settingsFileAs(row.binWritable, row.xdg, row.home), row.expected) << row.name;
    }
    // The configuration directories were made, private to the user.
    EXPECT_EQ(fs::status(xdg).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(home + "/.config").permissions() & fs::perms::all, fs::perms::owner_all);
}

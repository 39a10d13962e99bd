#include "Paths.h"

#include <gtest/gtest.h>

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

TEST(SettingsPath, BareNamesHaveNoDirectory)
{
    EXPECT_FALSE(paths::hasDirectoryPart("viewer"));
    EXPECT_TRUE(paths::hasDirectoryPart("./viewer"));
    EXPECT_TRUE(paths::hasDirectoryPart("build/viewer"));
    EXPECT_TRUE(paths::hasDirectoryPart("/usr/bin/viewer"));
}

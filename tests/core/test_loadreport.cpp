// The line LabelMess shows after a load, compared whole: the counts that are
// zero leave their part out, one entity is not "entities", and the kinds not
// drawn are listed in the order the reader gives them.

#include "LoadReport.h"

#include <gtest/gtest.h>

TEST(LoadReport, WholeLines)
{
    struct Row {
        const char* name;
        std::size_t entities, notDrawn;
        std::vector<std::string> kinds;
        std::size_t invalid;
        const char* line;
        std::size_t imagesMissing = 0;
    };
    const Row rows[] = {
        {"nothing left out", 1200, 0, {}, 0, "plan.dxf: 1200 entities"},
        {"everything", 1200, 3, {"ACAD_PROXY_ENTITY", "HELIX"}, 2,
         "plan.dxf: 1200 entities; 3 not drawn (ACAD_PROXY_ENTITY, HELIX); 2 invalid"},
        {"one skipped", 5, 1, {"HELIX"}, 0, "plan.dxf: 5 entities; 1 not drawn (HELIX)"},
        {"one entity, one invalid", 1, 0, {}, 1, "plan.dxf: 1 entity; 1 invalid"},
        {"empty drawing", 0, 0, {}, 0, "plan.dxf: 0 entities"},
        {"kinds not named", 7, 2, {}, 0, "plan.dxf: 7 entities; 2 not drawn"},
        {"one image file not found", 3, 0, {}, 0, "plan.dxf: 3 entities; 1 image file not found", 1},
        {"everything and two image files", 9, 1, {"HELIX"}, 1,
         "plan.dxf: 9 entities; 1 not drawn (HELIX); 1 invalid; 2 image files not found", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(report::loadReport("plan.dxf", r.entities, r.notDrawn, r.kinds, r.invalid, r.imagesMissing), r.line);
    }
}

TEST(LoadReport, NameBytesKept)
{
    // A name as the system gave it, not valid UTF-8, passes through as is.
    EXPECT_EQ(report::loadReport("\xC3\xA9t\xFF.dxf", 2, 0, {}, 0), "\xC3\xA9t\xFF.dxf: 2 entities");
}

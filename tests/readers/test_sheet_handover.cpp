// The sheets' end of a read as both readers make it: viewports bracketed by
// the sheet they belong to, run by run, then the layouts.

#include "Recorder.h"
#include "readers/SheetHandover.h"

#include <gtest/gtest.h>

namespace {

// What a reader keeps of a viewport until the end of its read.
struct Kept {
    // The name of the sheet's block is what groups the viewports into brackets.
    std::string block;
    drawing::Props props;
    drawing::Viewport viewport;
};

// Only the block and the viewport id are set. The rest stays default, hence "on 0,0 0x0 view 0,0"
// in the recorded lines.
Kept kept(const std::string& block, int id)
{
    Kept k;
    k.block = block;
    k.viewport.id = id;
    return k;
}

// Only the name, tab order and block are set. The other fields are left at their defaults, which
// the recorder shows as "paper 0x0 ... scale 1 mm limits 0,0 0,0".
drawing::Layout layout(const std::string& name, int tab, const std::string& block)
{
    drawing::Layout l;
    l.name = name;
    l.tabOrder = tab;
    l.block = block;
    return l;
}

}  // namespace

TEST(SheetHandover, EachRunOfOneSheetsViewportsInItsBracketThenTheLayouts)
{
    using Lines = std::vector<std::string>;
    struct Row {
        const char* name;
        std::vector<Kept> viewports;
        std::vector<drawing::Layout> layouts;
        // The calls the Recorder saw in order, with the layouts kept apart in layoutsSent.
        Lines calls;
        Lines layoutsSent;
    };
    // A bracket follows a run of neighbouring viewports of the same block, not the block as a
    // whole. *Paper_Space split by *Paper_Space0 gets two brackets, and no viewports means no
    // LAYOUT or ENDLAYOUT at all.
    const Row rows[] = {
        {"nothing kept: nothing sent", {}, {}, {}, {}},
        {"layouts without viewports: no bracket", {}, {layout("Layout1", 1, "*Paper_Space")}, {},
         {"Layout1 tab1 *Paper_Space paper 0x0 margins 0,0,0,0 origin 0,0 rot0 scale 1 mm limits 0,0 0,0"}},
        {"one sheet: one bracket, closed",
         {kept("*Paper_Space", 1), kept("*Paper_Space", 2)},
         {layout("Layout1", 1, "*Paper_Space")},
         {"LAYOUT *Paper_Space", "VIEWPORT L0 BL id1 on 0,0 0x0 view 0,0 h0 twist 0",
          "VIEWPORT L0 BL id2 on 0,0 0x0 view 0,0 h0 twist 0", "ENDLAYOUT"},
         {"Layout1 tab1 *Paper_Space paper 0x0 margins 0,0,0,0 origin 0,0 rot0 scale 1 mm limits 0,0 0,0"}},
        {"a sheet met again after another: a bracket per run",
         {kept("*Paper_Space", 1), kept("*Paper_Space0", 1), kept("*Paper_Space", 2)},
         {layout("Layout1", 1, "*Paper_Space"), layout("Layout2", 2, "*Paper_Space0")},
         {"LAYOUT *Paper_Space", "VIEWPORT L0 BL id1 on 0,0 0x0 view 0,0 h0 twist 0", "ENDLAYOUT",
          "LAYOUT *Paper_Space0", "VIEWPORT L0 BL id1 on 0,0 0x0 view 0,0 h0 twist 0", "ENDLAYOUT",
          "LAYOUT *Paper_Space", "VIEWPORT L0 BL id2 on 0,0 0x0 view 0,0 h0 twist 0", "ENDLAYOUT"},
         {"Layout1 tab1 *Paper_Space paper 0x0 margins 0,0,0,0 origin 0,0 rot0 scale 1 mm limits 0,0 0,0",
          "Layout2 tab2 *Paper_Space0 paper 0x0 margins 0,0,0,0 origin 0,0 rot0 scale 1 mm limits 0,0 0,0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh Recorder per row, so calls and layouts hold this row's handover alone.
        Recorder rec;
        readers::handOverSheets(row.viewports, row.layouts, rec);
        EXPECT_EQ(rec.calls, row.calls);
        // The layouts are sent even when no viewport is kept.
        EXPECT_EQ(rec.layouts, row.layoutsSent);
    }
}

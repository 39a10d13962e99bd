// A PDF's page boxes set to the exact paper: the numbers change, the bytes
// around them (and so every offset in the file) do not.

#include "PdfPageBoxes.h"

#include <gtest/gtest.h>

// Each row writes its page sizes over the MediaBox numbers of a copy of the text. A shorter number
// is widened with leading zeros and a longer one loses decimals, so every number keeps its width.
// A value refused, such as -1, or one that cannot fit, such as 12.3 in the one-character 9, stays
// as it was.
TEST(PdfPageBoxes, ExactSizesInTheSameBytes)
{
    struct Row {
        const char* why;
        std::string pdf;
        std::vector<pdfboxes::PageSize> pages;
        bool set;
        std::string result;
    };
    const Row rows[] = {
        {"A3 landscape", "<</MediaBox [0 0 1191.000000 842.000000]>>", {{1190.551181, 841.889764}}, true,
         "<</MediaBox [0 0 1190.551181 841.889764]>>"},
        {"one digit fewer: a leading zero", "/MediaBox [0 0 1000.000000 10.000000]", {{999.7, 9.75}}, true,
         "/MediaBox [0 0 0999.700000 09.750000]"},
        {"one digit more: fewer decimals", "/MediaBox [0 0 999.000000 9]", {{1000.4, 12.3}}, false,
         "/MediaBox [0 0 1000.40000 9]"},
        {"two pages in order", "/MediaBox [0 0 595.000000 842.000000] /MediaBox [0 0 842.000000 595.000000]",
         {{595.275591, 841.889764}, {841.889764, 595.275591}}, true,
         "/MediaBox [0 0 595.275591 841.889764] /MediaBox [0 0 841.889764 595.275591]"},
        {"more boxes than pages: untouched", "/MediaBox [0 0 10.000000 10.000000]", {}, false,
         "/MediaBox [0 0 10.000000 10.000000]"},
        {"not a number: untouched", "/MediaBox [0 0 10.000000 10.000000]", {{-1, 10.5}}, false,
         "/MediaBox [0 0 10.000000 10.500000]"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        std::string pdf = r.pdf;
        // The flag is false in rows where some number was left, even when others beside it were
        // rewritten, as the 1000.4 and 10.5 rows show.
        EXPECT_EQ(pdfboxes::setMediaBoxes(pdf, r.pages), r.set);
        EXPECT_EQ(pdf, r.result);
        // The length check holds the byte-for-byte rule: any change of size would shift every
        // later offset.
        EXPECT_EQ(pdf.size(), r.pdf.size());
    }
}

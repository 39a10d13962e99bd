/*
 * Builds the report by appending, in a fixed order, the name and entity count, then each nonzero
 * count of what was left out, using the texts of Texts.h. A count of zero adds nothing.
 */
#include "LoadReport.h"

#include "Texts.h"

namespace report {

std::string loadReport(const std::string& name, std::size_t entities, std::size_t notDrawn,
                       const std::vector<std::string>& notDrawnKinds, std::size_t invalid,
                       std::size_t imagesMissing)
{
    // Only a count of exactly 1 takes the singular, so 0 entities reads " entities".
    std::string s = name + texts::kReportNameEnd + std::to_string(entities) +
                    (entities == 1 ? texts::kReportEntity : texts::kReportEntities);
    if (notDrawn > 0) {
        s += texts::kReportPart + std::to_string(notDrawn) + texts::kReportNotDrawn;
        if (!notDrawnKinds.empty()) {
            s += texts::kReportKindsOpen;
            for (std::size_t i = 0; i < notDrawnKinds.size(); ++i)
                s += (i ? texts::kReportKindsSeparator : "") + notDrawnKinds[i];
            s += texts::kReportKindsClose;
        }
    }
    if (invalid > 0)
        s += texts::kReportPart + std::to_string(invalid) + texts::kReportInvalid;
    if (imagesMissing > 0)
        s += texts::kReportPart + std::to_string(imagesMissing) +
             (imagesMissing == 1 ? texts::kReportImageMissing : texts::kReportImagesMissing);
    return s;
}

}  // namespace report

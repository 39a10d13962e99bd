// The R2004 to R2018 container: the file header leads to the page map, the
// page map to the section map, and the section map to the pages of the four
// sections the object decoder reads, each checked and decompressed.

#include "dwg/Containers.h"

#include "dwg/ContainerMessages.h"
#include "dwg/FileHeader2004_p.h"
#include "dwg/PageMap2004_p.h"
#include "dwg/Section2004_p.h"
#include "dwg/SectionMap2004_p.h"
#include "dwg/SystemPage2004_p.h"

#include <set>
#include <utility>

namespace dwg {

using namespace r2004;

namespace {

struct Wanted {
    const char* name;
    Bytes Sections::*range;
};

constexpr Wanted kWanted[] = {{"AcDb:Header", &Sections::header},
                              {"AcDb:Classes", &Sections::classes},
                              {"AcDb:Handles", &Sections::handles},
                              {"AcDb:AcDbObjects", &Sections::objects}};

}  // namespace

bool readR2004Sections(const std::uint8_t* file, std::size_t size, Sections& out, ContainerError& error)
{
    FileHeader header;
    if (file == nullptr)
        size = 0;
    if (!readFileHeader(file, size, header, error))
        return false;

    std::vector<std::uint8_t> data;
    if (!readSystemPage(file, size, header.pageMapAddress, kPageMapType, maxPageMapSize(size), data, error))
        return false;
    // readSystemPage found the page map inside the file.
    const auto pageMapAt = static_cast<std::size_t>(header.pageMapAddress);
    PageMap pages;
    if (!pages.parse(data, size, pageMapAt, error))
        return false;

    const PageLocation* mapPage = pages.find(static_cast<std::int32_t>(header.sectionMapId));
    if (mapPage == nullptr) {
        error = {pageMapAt, messages::kPageUnknown};
        return false;
    }
    if (!readSystemPage(file, size, mapPage->address, kSectionMapType, maxSectionMapSize(pages.count()), data,
                        error))
        return false;
    std::vector<SectionDescription> sections;
    if (!parseSectionMap(data, pages.count(), mapPage->address, sections, error))
        return false;

    Sections result;
    result.version = header.version;
    result.maintenance = header.maintenance;
    result.codepage = header.codepage;
    result.owned.reserve(std::size(kWanted));
    std::set<std::int32_t> used;
    for (const Wanted& w : kWanted) {
        const SectionDescription* found = nullptr;
        for (const SectionDescription& s : sections) {
            if (s.name != w.name)
                continue;
            if (found != nullptr) {
                error = {mapPage->address, messages::kSectionRepeated};
                return false;
            }
            found = &s;
        }
        if (found == nullptr) {
            error = {mapPage->address, messages::kSectionMissing};
            return false;
        }
        std::vector<std::uint8_t> bytes;
        if (!readSection(file, pages, *found, mapPage->address, used, bytes, error))
            return false;
        result.owned.push_back(std::move(bytes));
        result.*(w.range) = {result.owned.back().data(), result.owned.back().size()};
    }
    // Moving the inner vectors keeps their buffers, so the ranges stay
    // valid in `out`.
    out = std::move(result);
    return true;
}

}  // namespace dwg

/*
 * Holds the text of every failure the container readers report, grouped by the part of the file
 * being read. Each string names only what was expected ("... was expected"), because the offset it
 * concerns travels beside it in the ContainerError. One message may serve several checks.
 * readDataPage uses kDataPageSize both for a page shorter than its 32-byte header and for a
 * declared data size larger than the bytes after that header.
 */
#pragma once
// Every message the container readers give, in one table. Each goes into a
// ContainerError beside the file offset it is about, so the text says only
// what was expected there.

namespace dwg::messages {

// The file header.
inline constexpr const char* kNoFileHeader = "a file header of 0x100 bytes was expected";
// The versions listed leave out AC1021, which Containers.h gives a reader of its own
// (readR2007Sections).
inline constexpr const char* kNotR2004 = "an R2004 to R2018 version (AC1018, AC1024, AC1027, AC1032) was expected";
inline constexpr const char* kHeaderId = "the file ID AcFssFcAJMB was expected in the decrypted file header";
inline constexpr const char* kHeaderCrc = "a decrypted file header matching its CRC-32 was expected";

// System pages (the page map and the section map).
inline constexpr const char* kSystemPageOutside = "a system page inside the file was expected";
inline constexpr const char* kSystemPageType = "a page map or section map page was expected";
inline constexpr const char* kSystemPageCompression = "a system page of compression type 2 was expected";
inline constexpr const char* kSystemPageTooLarge = "a system page no larger than the file can describe was expected";
inline constexpr const char* kSystemPageChecksum = "a system page matching its checksum was expected";
inline constexpr const char* kSystemPageData = "a system page that decompresses to its declared size was expected";

// The page map.
inline constexpr const char* kPageMapTruncated = "a whole page map entry was expected";
inline constexpr const char* kPageOutside = "a page map entry inside the file was expected";
inline constexpr const char* kPageNumberRepeated = "page numbers unique within the page map were expected";
inline constexpr const char* kPageUnknown = "a page number the page map lists was expected";

// The section map.
inline constexpr const char* kSectionMapTruncated = "a whole section map (descriptions and pages) was expected";
// The message names all four sections at once rather than the one that is absent.
inline constexpr const char* kSectionMissing =
    "the sections AcDb:Header, AcDb:Classes, AcDb:Handles and AcDb:AcDbObjects were expected";
inline constexpr const char* kSectionRepeated = "each section once in the section map was expected";
inline constexpr const char* kSectionEncrypted = "an unencrypted section was expected (protected drawings are not read)";
inline constexpr const char* kSectionPageSize = "a maximum page size above zero was expected";
inline constexpr const char* kSectionTooLarge = "a section size its stored pages can hold was expected";
inline constexpr const char* kPageUsedTwice = "each page in one place of one section was expected";
inline constexpr const char* kPageOrder = "pages in rising order, without overlap, inside their section were expected";

// Data pages.
inline constexpr const char* kDataPageHeader = "a data page header matching the section map was expected";
inline constexpr const char* kDataPageSize = "a data page whose data fits the page was expected";
// readDataPage tests this only after the data checksum, because the header checksum is seeded with
// it.
inline constexpr const char* kDataPageHeaderChecksum = "a data page header matching its checksum was expected";
inline constexpr const char* kDataPageChecksum = "data matching the data page's checksum was expected";
// readDataPage also reports this when an uncompressed page's data is larger than the output
// buffer's capacity.
inline constexpr const char* kDataPageData = "page data that decompresses within the page size was expected";

}  // namespace dwg::messages

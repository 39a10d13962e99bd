#pragma once
// Every message the container readers give, in one table. Each goes into a
// ContainerError beside the file offset it is about, so the text says only
// what was expected there.

namespace dwg::messages {

// The file header.
inline constexpr const char* kNoFileHeader = "a file header of 0x100 bytes was expected";
inline constexpr const char* kNotR2004 = "an R2004 to R2018 version string (AC1018, AC1024, AC1027 or AC1032) was expected";
inline constexpr const char* kHeaderId = "the file ID string AcFssFcAJMB was expected in the decrypted file header";
inline constexpr const char* kHeaderCrc = "the decrypted file header's CRC-32 was expected to match its bytes";

// System pages (the page map and the section map).
inline constexpr const char* kSystemPageOutside = "a system page inside the file was expected";
inline constexpr const char* kSystemPageType = "a system page of the expected type (page map or section map) was expected";
inline constexpr const char* kSystemPageCompression = "a system page compressed with the LZ77 variant (type 2) was expected";
inline constexpr const char* kSystemPageTooLarge = "a system page no larger than the file can describe was expected";
inline constexpr const char* kSystemPageChecksum = "the system page's checksum was expected to match its bytes";
inline constexpr const char* kSystemPageData = "a system page that decompresses to its declared size was expected";

// The page map.
inline constexpr const char* kPageMapTruncated = "a whole page map entry was expected";
inline constexpr const char* kPageOutside = "a page map entry inside the file was expected";
inline constexpr const char* kPageNumberRepeated = "page numbers unique within the page map were expected";
inline constexpr const char* kPageUnknown = "a page number the page map lists was expected";

// The section map.
inline constexpr const char* kSectionMapTruncated = "a whole section map (descriptions and their pages) was expected";
inline constexpr const char* kSectionMissing = "the sections AcDb:Header, AcDb:Classes, AcDb:Handles and AcDb:AcDbObjects were expected";
inline constexpr const char* kSectionRepeated = "each section was expected once in the section map";
inline constexpr const char* kSectionEncrypted = "an unencrypted section was expected (password-protected drawings are not read)";
inline constexpr const char* kSectionPageSize = "a maximum page size above zero was expected";
inline constexpr const char* kSectionTooLarge = "a section size its stored pages can hold was expected";
inline constexpr const char* kPageUsedTwice = "each page was expected in one place of one section";
inline constexpr const char* kPageOrder = "pages in rising order, without overlap, inside their section were expected";

// Data pages.
inline constexpr const char* kDataPageHeader = "a data page header of the section the section map names was expected";
inline constexpr const char* kDataPageSize = "a data page whose compressed data fits the page was expected";
inline constexpr const char* kDataPageHeaderChecksum = "the data page header's checksum was expected to match its bytes";
inline constexpr const char* kDataPageChecksum = "the data page's checksum was expected to match its compressed bytes";
inline constexpr const char* kDataPageData = "compressed data that fits the page's place in its section was expected";

}  // namespace dwg::messages

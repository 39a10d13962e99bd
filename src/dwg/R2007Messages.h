/*
 * Each text is an inline constexpr C string, so every file that includes this header shares one
 * definition. Texts that end in ": " (a missing, encrypted, unknown-encoding or oversized section)
 * or in "not " are written so that further text can be appended after them.
 */
#pragma once
// Every message the R2007 container reader gives, in one table. Each says
// what the reader expected at the file offset the error carries.

namespace dwg::messages {

// The header ends at 0x80 + 0x400 = 0x480, so any file shorter than 1152 bytes gets this text.
inline constexpr const char* kR2007TooSmall = "an R2007 drawing has a 0x400-byte file header at 0x80; the file is shorter";
// This text means every copy failed its CRCs. A single good copy is enough for the reader to go
// on.
inline constexpr const char* kR2007FileHeaderDamaged =
    "the R2007 file header's CRCs do not match in any of its copies (it is damaged)";
inline constexpr const char* kR2007Truncated = "the file is shorter than the size its file header declares (it is truncated)";
inline constexpr const char* kR2007MapOutside = "a page map or section map was expected here, but it lies outside the file";
// Covers sizes and repeat counts that cannot describe a valid map page, as distinct from a map
// that lies outside the file (the text above) or is damaged (the text below).
inline constexpr const char* kR2007MapSizes = "a page map or section map with valid sizes and repeat count was expected";
// Like the file header, a map page fails only when none of its repeated copies matches the CRC.
inline constexpr const char* kR2007MapDamaged = "a page map or section map page is damaged: no copy of its data matches its CRC";
inline constexpr const char* kR2007MapTooLarge = "a page map or section map larger than the file could hold was declared";
// The page map is expected to be a whole number of (size, number) pairs, with no more pairs than
// pages the file could hold.
inline constexpr const char* kR2007PageMapMalformed =
    "the page map should hold pairs of a page size and a page number, no more than the file has room for";
inline constexpr const char* kR2007PageOutside = "a page map entry points outside the file";
inline constexpr const char* kR2007NoSectionMap = "the page the file header names for the section map is not in the page map";
inline constexpr const char* kR2007SectionMapMalformed = "the section map ends inside a section's description";
inline constexpr const char* kR2007SectionMissing = "a section the drawing needs is missing from the section map: ";
inline constexpr const char* kR2007SectionEncrypted = "the section is encrypted, which is not supported: ";
inline constexpr const char* kR2007SectionEncoding = "the section has an unknown page encoding: ";
inline constexpr const char* kR2007SectionTooLarge = "the section is larger than the file could hold: ";
inline constexpr const char* kR2007PageUnknown = "a section's page is not in the page map";
// Two bounds apply here: the compressed size must fit the page, and it may not exceed the
// decompressed size.
inline constexpr const char* kR2007PageSizes =
    "a data page whose compressed size fits the page and is at most its decompressed size was expected";
// The same text covers both a page that reaches past the section's size and a page that overlaps
// its predecessor.
inline constexpr const char* kR2007PageOutsideSection =
    "a data page lies outside its section's size or overlaps the page before it";
inline constexpr const char* kR2007PageDamaged = "a data page is damaged: its data does not match its CRC";
// Unlike the CRC text above, which checks the stored bytes, this checksum is taken over the
// decompressed output.
inline constexpr const char* kR2007PageChecksum = "a data page's decompressed bytes do not match its checksum";

// After one of the texts above that names a place: why the compressed data
// could not be decompressed.
inline constexpr const char* kR2007DecompressTruncated = "compressed data that ends inside an instruction";
// A back-reference whose offset reaches before the first output byte.
inline constexpr const char* kR2007DecompressBeforeStart = "compressed data that copies from before its output's start";
inline constexpr const char* kR2007DecompressOverrun = "compressed data that makes more bytes than declared";
inline constexpr const char* kR2007DecompressShort = "compressed data that makes fewer bytes than declared";
// The decompress texts above are meant to follow this prefix.
inline constexpr const char* kR2007DecompressPrefix = "valid compressed data was expected, not ";

}  // namespace dwg::messages

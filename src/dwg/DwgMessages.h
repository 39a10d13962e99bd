#pragma once
// Every message of the DWG reader, in one table; those about any file
// (empty, cannot open, changed under the read, no memory) are both
// readers' (readers/ReadMessages.h). A message about a place in the file
// starts with the byte offset, as `at` formats it, and says what was
// expected there.

#include <string>

namespace dwg::messages {

inline constexpr const char* kNotDwg = "The file is not a DWG drawing.";
// Followed by the version string the file gives, e.g. "AC1009".
inline constexpr const char* kTooOldPrefix = "DWG R12 and older is not read (this file is ";
inline constexpr const char* kUnknownVersionPrefix = "The file is a DWG drawing of an unknown version: ";
inline constexpr const char* kTooLarge = "The file is too large to be read as a DWG drawing.";
inline constexpr const char* kNotReadYet = "DWG files of this version are not read yet.";
// What the reader found instead of what it expected, after `at`.
inline constexpr const char* kHeaderVariables = "the header variables cannot be read: ";
inline constexpr const char* kClasses = "the classes cannot be read: ";
inline constexpr const char* kHandleMap = "the handle map cannot be read: ";
inline constexpr const char* kNoModelSpace = "expected the model space block record, found no object with its handle";
inline constexpr const char* kTableControl = "expected a table's control object";

// "byte 4096: "
inline std::string at(unsigned long long offset) { return "byte " + std::to_string(offset) + ": "; }

// A place in a decompressed section (R2004 and later), which has no byte of
// the file: "AcDb:Handles byte 12: ".
inline std::string inSection(const char* section, unsigned long long offset)
{
    return std::string(section) + " byte " + std::to_string(offset) + ": ";
}

inline std::string n(unsigned long long v) { return std::to_string(v); }

// The file header of R13 to R2000 (after `at`).
inline constexpr const char* kNoLocators = "the file header ends early (expected the section locators at byte 21)";
inline constexpr const char* kNoHeaderCrc = "the file header ends early (expected its CRC and sentinel)";
inline constexpr const char* kFileHeaderSentinel = "expected the file header's end sentinel";
inline std::string locatorCount(unsigned long long count)
{
    return "expected 3 to 6 section locators, found " + n(count);
}
inline std::string fileHeaderCrc(const std::string& stored, const std::string& computed)
{
    return "the file header's CRC is " + stored + ", expected " + computed;
}
inline std::string locatorNumber(unsigned expected, unsigned found)
{
    return "expected section locator " + n(expected) + ", found " + n(found);
}
inline std::string sectionOutside(unsigned i, unsigned long long start, unsigned long long length,
                                  unsigned long long size)
{
    return "section " + n(i) + " at " + n(start) + " of " + n(length) + " bytes lies outside the file of " + n(size) +
           " bytes";
}
inline std::string sectionTooShort(const std::string& name) { return "the " + name + " section is too short for its sentinels"; }
inline std::string startSentinel(const std::string& name) { return "expected the start sentinel of the " + name; }
inline std::string endSentinel(const std::string& name) { return "expected the end sentinel of the " + name; }

// Header variables and classes (after kHeaderVariables / kClasses).
inline std::string partTooShort(const std::string& name, unsigned long long bytes)
{
    return "the " + name + " section is too short (" + n(bytes) + " bytes)";
}
inline std::string bitSizeDoesNotFit(const std::string& name, unsigned long long bits)
{
    return "the " + name + "' size in bits (" + n(bits) + ") does not fit";
}
inline constexpr const char* kHeaderCut = "the header variables end before the model space block record's handle";
inline std::string classesTooLarge(unsigned long long bytes)
{
    return "the classes' size " + n(bytes) + " is larger than their section";
}

// The handle map (after kHandleMap; the byte is the page's in the file).
inline constexpr const char* kNoPageSize = "expected a page size";
inline constexpr const char* kPageCrc = "the page's CRC does not match";
inline constexpr const char* kPageCut = "a page ends inside an entry";
inline std::string pageTooLarge(unsigned long long bytes) { return "a page of " + n(bytes) + " bytes does not fit"; }

// Tables (after `at`).
inline std::string controlType(int type) { return std::string(kTableControl) + " (type " + n(unsigned(type)) + ")"; }
inline std::string tableTooLarge(unsigned long long count)
{
    return "a table of " + n(count) + " entries does not fit in its control object";
}

// Why one object is skipped (counted as invalid, not shown).
inline constexpr const char* kObjectOutside = "the object lies outside its section";
inline constexpr const char* kObjectSize = "the object's size cannot be read";
inline constexpr const char* kHandleStreamSize = "the object's handle stream is larger than the object";
inline constexpr const char* kStringStream = "the object's string stream does not fit in it";
inline constexpr const char* kExtendedData = "the object's extended data does not fit in it";
inline constexpr const char* kObjectHead = "the object's head cannot be read";
inline std::string objectSize(unsigned long long bytes) { return "the object's size " + n(bytes) + " does not fit in its section"; }
inline std::string dataSize(unsigned long long bits) { return "the object's data size " + n(bits) + " bits does not fit in it"; }

}  // namespace dwg::messages

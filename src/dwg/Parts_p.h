#pragma once
// Private to the reader: the three parts of a drawing read before its
// objects: the header variables it needs, the class list and the handle map.
// Each returns false with a message naming the byte where it failed.

#include "dwg/Sections.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dwg {

// What the drawing needs of the header variables (format description §9).
struct HeaderVariables {
    double linetypeScale = 1;   // $LTSCALE
    int pointMode = 0;          // $PDMODE
    double pointSize = 0;       // $PDSIZE
    std::uint64_t blockControl = 0, layerControl = 0, styleControl = 0, linetypeControl = 0;
    std::uint64_t namedObjects = 0;                 // the root dictionary
    std::uint64_t paperSpace = 0, modelSpace = 0;   // their block records
    std::uint64_t byLayer = 0, byBlock = 0, continuous = 0;   // the three fixed linetypes
};

// Header variables read up to the handles of the model and paper space
// block records, which come after everything else the drawing needs.
bool readHeaderVariables(const Sections& s, HeaderVariables& out, std::string& error);

struct ClassEntry {
    int number = 0;
    std::string dxfName;
    bool entity = false;   // item class 0x1F2
};

// §10: the classes by number; an object of type t >= 500 is of class t.
bool readClasses(const Sections& s, std::vector<ClassEntry>& out, std::string& error);

// §23: handle -> offset in the objects section, sorted by handle.
class ObjectMap {
public:
    // On failure `errorAt` is the failing page's offset in the map.
    bool read(const Sections& s, std::string& error, std::size_t& errorAt);
    // The offset of the object with this handle, or false.
    bool find(std::uint64_t handle, std::size_t& offset) const;
    // The entries the map lists (a handle listed twice counts twice).
    std::size_t size() const { return count_; }

private:
    std::size_t count_ = 0;
    // A drawing numbers its objects from 1 with few gaps: where the largest
    // handle is below a bound proportional to their number, each handle's
    // offset + 1 (0: none) is kept by handle and looked up directly; else
    // the entries sorted by handle are searched.
    std::vector<std::uint32_t> direct_;
    std::vector<std::pair<std::uint64_t, std::size_t>> entries_;
};

// The iconv-able name of a DWG code page number ("ANSI_1252" for 30).
std::string codePageName(unsigned number);

}  // namespace dwg

#pragma once
// The container readers: each takes the whole file's bytes and finds the
// sections the object decoder reads (Sections.h), checking what the file's
// own checksums and sizes allow to be checked. They return false and fill
// `error` for a file they cannot take apart; nothing they return points
// outside `file` or `Sections::owned`.

#include "dwg/Sections.h"

namespace dwg {

// R13, R14 and R2000 (AC1012, AC1014, AC1015): section locators, no
// compression.
bool readR13Sections(const std::uint8_t* file, std::size_t size, Sections& out, ContainerError& error);

// R2004, R2010, R2013 and R2018 (AC1018, AC1024, AC1027, AC1032): an
// encrypted file header, a page map and a section map, pages compressed with
// the LZ77 variant.
bool readR2004Sections(const std::uint8_t* file, std::size_t size, Sections& out, ContainerError& error);

// R2007 (AC1021): Reed-Solomon coded pages with their own compression.
bool readR2007Sections(const std::uint8_t* file, std::size_t size, Sections& out, ContainerError& error);

}  // namespace dwg

#pragma once
// File names for the sheets of a drawing written one file each: the
// output's stem, '-', the sheet's name. Sheet names come from the file and
// may hold anything, so each is made a safe part of one file name before
// it is used: it can neither leave the output's directory nor hide there.

#include <string>
#include <vector>

namespace sheetfiles {

// `name` as one part of a file name: '/', '\\', control characters (below
// U+0020, and DEL) become '_', as does a leading '.'; an empty name is "_".
// Cut to at most 200 bytes, at a UTF-8 character boundary, so that stem,
// name and extension stay within a file system's 255-byte name limit.
std::string safeName(const std::string& name);

// The safe names of all sheets, in order and distinct: a name that an
// earlier one already took (ignoring ASCII case, as file systems may)
// gets "~2", "~3"... so that no sheet's file overwrites another's.
std::vector<std::string> distinctNames(const std::vector<std::string>& names);

// "dir/stem-NAME.ext" for output "dir/stem.ext" (UTF-8 or system bytes; no
// extension: appended); `safe` is one of distinctNames.
std::string sheetPath(const std::string& out, const std::string& safe);

}  // namespace sheetfiles

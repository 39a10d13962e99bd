#include "SheetFileNames.h"

#include "AsciiCase.h"

#include <set>

namespace sheetfiles {

namespace {

constexpr std::size_t kMaxNameBytes = 200;

}  // namespace

std::string safeName(const std::string& name)
{
    std::string s;
    s.reserve(std::min(name.size(), kMaxNameBytes));
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        s.push_back(c < 0x20 || c == 0x7F || c == '/' || c == '\\' ? '_' : ch);
    }
    if (s.size() > kMaxNameBytes) {
        // Back off continuation bytes (10xxxxxx) so no character is cut.
        std::size_t end = kMaxNameBytes;
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
            --end;
        s.resize(end);
    }
    if (s.empty())
        return "_";
    // ".", ".." and hidden files are all ruled out by the first byte.
    if (s[0] == '.')
        s[0] = '_';
    return s;
}

std::vector<std::string> distinctNames(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    std::set<std::string> taken;
    for (const std::string& n : names) {
        const std::string base = safeName(n);
        std::string candidate = base;
        for (int k = 2; !taken.insert(upperAscii(candidate)).second; ++k)
            candidate = base + "~" + std::to_string(k);
        out.push_back(candidate);
    }
    return out;
}

std::string sheetPath(const std::string& out, const std::string& safe)
{
    const std::size_t slash = out.rfind('/');
    const std::size_t dot = out.rfind('.');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot that starts the file name is no extension's.
    if (dot == std::string::npos || dot <= nameStart)
        return out + "-" + safe;
    return out.substr(0, dot) + "-" + safe + out.substr(dot);
}

}  // namespace sheetfiles

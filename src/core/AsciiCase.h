#pragma once
// Names in drawings (layers, blocks, linetypes, table keys) compare without
// regard to ASCII case, and only ASCII: other bytes, UTF-8 included, stay as
// they are, whatever the program's locale.

#include <string>
#include <string_view>

inline std::string upperAscii(std::string_view s)
{
    std::string k(s);
    for (char& c : k)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return k;
}

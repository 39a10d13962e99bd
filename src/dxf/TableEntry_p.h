#pragma once
// Private to the reader: one entry of the TABLES section (LTYPE, LAYER,
// STYLE, BLOCK_RECORD) gathered as its groups arrive and handed to the
// context once complete; entries of other tables are skipped.

#include "Context_p.h"
#include "Tokenizer.h"

#include <string>
#include <string_view>
#include <vector>

namespace dxf {

struct TableEntry {
    enum Kind { None, Linetype, Layer, Style, BlockRecord } kind = None;
    std::string name, handle, linetype, font, family;
    long long flags = 0, colour = 7, trueColour = -1, fontFlags = 0;
    long long lineweight = drawing::kLineweightDefault;
    double width = 1, oblique = 0;
    std::vector<double> dashes;
    bool xdata = false;

    // A new entry of the table kind group 0 names ("" for none).
    void start(std::string_view type);
    void group(const Group& g);
    // Hands the entry to the context (linetypes, layers, styles, block names).
    void finish(Context& cx);
};

}  // namespace dxf

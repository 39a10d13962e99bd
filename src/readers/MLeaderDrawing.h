#pragma once
// For both readers: what a multileader draws from the facts its context
// data holds, once each reader has decoded them: every leader line as a
// polyline to its leader's last point with a filled arrowhead at its start,
// every leader's landing (dogleg), and the content, an MTEXT or a block.

#include "drawing/Entities.h"

#include <string>
#include <vector>

namespace readers {

struct MLeader {
    struct Leader {
        drawing::Point2 last;              // where its lines end and its landing starts
        drawing::Point2 dogleg{1, 0};      // the landing's direction, any length
        bool hasDogleg = false;
        double doglegLength = 0;
        std::vector<std::vector<drawing::Point2>> lines;   // each line's points before `last`
    };
    std::vector<Leader> leaders;
    bool leadersShown = true;   // false for the leader type "invisible"
    double arrowSize = 0;

    bool hasText = false;
    std::string text;           // UTF-8, formatted as an MTEXT's
    drawing::Point2 textPos, textDir{1, 0};
    double textHeight = 0, textWidth = 0;
    long long textAlign = 1;    // 1 left, 2 centre, 3 right

    bool hasBlock = false;
    std::string block;          // the block's name; empty when it is unknown
    drawing::Point2 blockPos, blockScale{1, 1};
    double blockRotation = 0;
};

// Hands to the sink what `ml` draws, leaving out each part whose numbers
// are not finite; false when nothing at all was drawn.
bool drawMLeader(const MLeader& ml, const drawing::Props& p, drawing::Sink& sink);

}  // namespace readers

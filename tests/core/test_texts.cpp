// Every text the user reads, pinned once as bytes: the other tests compare
// with the constants, so a changed character would pass them all.

#include "Texts.h"

#include <gtest/gtest.h>

#include <string>

// Every constant is compared with its bytes written as hex escapes, which read the same whatever
// encoding the source file is saved in; rows spelled in plain ASCII have nothing to escape.
TEST(Texts, EveryTextByteForByte)
{
    struct Row { const char* name; const char* text; const char* bytes; };
    // Each of the four combined texts is the matching mode text followed by kDrawing's bytes, so
    // changing a mode text means changing its combined row too.
    const Row rows[] = {
        // Mode texts in ASCII square brackets.
        {"kModeMove", texts::kModeMove, "[\xE7\x94\xBB\xE9\x9D\xA2\xE7\xA7\xBB\xE5\x8B\x95]"},
        {"kModeZoomIn", texts::kModeZoomIn, "[\xE7\x94\xBB\xE9\x9D\xA2\xE6\x8B\xA1\xE5\xA4\xA7]"},
        {"kModeZoomOut", texts::kModeZoomOut, "[\xE7\x94\xBB\xE9\x9D\xA2\xE7\xB8\xAE\xE5\xB0\x8F]"},
        {"kModeFit", texts::kModeFit, "[\xE5\x85\xA8\xE4\xBD\x93\xE8\xA1\xA8\xE7\xA4\xBA]"},
        {"kModePaper", texts::kModePaper,
         "[\xE7\x94\xA8\xE7\xB4\x99\xE7\xAF\x84\xE5\x9B\xB2\xE8\xA1\xA8\xE7\xA4\xBA]"},
        {"kModeDrag", texts::kModeDrag,
         "[\xE3\x83\x89\xE3\x83\xA9\xE3\x83\x83\xE3\x82\xB0\xE7\xA7\xBB\xE5\x8B\x95]"},
        {"kModeWheelOut", texts::kModeWheelOut,
         "[\xE3\x83\x9B\xE3\x82\xA4\xE3\x83\xBC\xE3\x83\xAB\xE7\xB8\xAE\xE5\xB0\x8F]"},
        {"kModeWheelIn", texts::kModeWheelIn,
         "[\xE3\x83\x9B\xE3\x82\xA4\xE3\x83\xBC\xE3\x83\xAB\xE6\x8B\xA1\xE5\xA4\xA7]"},
        {"kDrawing", texts::kDrawing, "\xE6\x8F\x8F\xE7\x94\xBB\xE4\xB8\xAD\xE3\x81\xA7\xE3\x81\x99"},
        {"kMoveDrawing", texts::kMoveDrawing,
         "[\xE7\x94\xBB\xE9\x9D\xA2\xE7\xA7\xBB\xE5\x8B\x95]\xE6\x8F\x8F\xE7\x94\xBB\xE4\xB8\xAD\xE3\x81\xA7\xE3\x81\x99"},
        {"kZoomInDrawing", texts::kZoomInDrawing,
         "[\xE7\x94\xBB\xE9\x9D\xA2\xE6\x8B\xA1\xE5\xA4\xA7]\xE6\x8F\x8F\xE7\x94\xBB\xE4\xB8\xAD\xE3\x81\xA7\xE3\x81\x99"},
        {"kZoomOutDrawing", texts::kZoomOutDrawing,
         "[\xE7\x94\xBB\xE9\x9D\xA2\xE7\xB8\xAE\xE5\xB0\x8F]\xE6\x8F\x8F\xE7\x94\xBB\xE4\xB8\xAD\xE3\x81\xA7\xE3\x81\x99"},
        {"kPaperDrawing", texts::kPaperDrawing,
         "[\xE7\x94\xA8\xE7\xB4\x99\xE7\xAF\x84\xE5\x9B\xB2\xE8\xA1\xA8\xE7\xA4\xBA]"
         "\xE6\x8F\x8F\xE7\x94\xBB\xE4\xB8\xAD\xE3\x81\xA7\xE3\x81\x99"},
        // 描画完了 and a full-width colon, U+FF1A.
        {"kDrawDone", texts::kDrawDone, "\xE6\x8F\x8F\xE7\x94\xBB\xE5\xAE\x8C\xE4\xBA\x86\xEF\xBC\x9A"},
        {"kReadoutX", texts::kReadoutX, "X:"},
        // A full-width comma, U+FF0C, then an ASCII "Y:".
        {"kReadoutY", texts::kReadoutY, "\xEF\xBC\x8CY:"},
        {"kMouseDown", texts::kMouseDown, "MouseDown: "},
        {"kMouseUp", texts::kMouseUp, "MouseUp: "},
        {"kCaption", texts::kCaption, "Form1"},
    };
    // Both sides become std::string so contents are compared, since EXPECT_EQ on two const char*
    // would compare addresses; the name in the message says which row failed.
    for (const Row& r : rows)
        EXPECT_EQ(std::string(r.text), std::string(r.bytes)) << r.name;
}

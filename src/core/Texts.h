#pragma once
// Every text the viewer shows, in UTF-8, byte for byte as users know them.

namespace texts {

// Mode texts of Label1.
inline constexpr const char* kModeMove = "[画面移動]";
inline constexpr const char* kModeZoomIn = "[画面拡大]";
inline constexpr const char* kModeZoomOut = "[画面縮小]";
inline constexpr const char* kModeFit = "[全体表示]";
inline constexpr const char* kModePaper = "[用紙範囲表示]";
inline constexpr const char* kModeDrag = "[ドラッグ移動]";
inline constexpr const char* kModeWheelOut = "[ホイール縮小]";
inline constexpr const char* kModeWheelIn = "[ホイール拡大]";

// Progress and completion texts of Label2.
inline constexpr const char* kDrawing = "描画中です";
inline constexpr const char* kMoveDrawing = "[画面移動]描画中です";
inline constexpr const char* kZoomInDrawing = "[画面拡大]描画中です";
inline constexpr const char* kZoomOutDrawing = "[画面縮小]描画中です";
inline constexpr const char* kPaperDrawing = "[用紙範囲表示]描画中です";
inline constexpr const char* kDrawDone = "描画完了：";   // ends in U+FF1A

// Loading a drawing file: progress in Label2 (followed by a percentage),
// and the text left when Esc stopped it.
inline constexpr const char* kLoading = "読込中：";
inline constexpr const char* kLoadCancelled = "読込を中止しました";

// The load report in LabelMess, one line after a drawing has been read:
// NAME ": " N " entities", then, where not zero, "; " K " not drawn (" KINDS
// ")" and "; " M " invalid" (kinds joined by ", ").
inline constexpr const char* kReportNameEnd = ": ";
inline constexpr const char* kReportEntity = " entity";
inline constexpr const char* kReportEntities = " entities";
inline constexpr const char* kReportPart = "; ";
inline constexpr const char* kReportNotDrawn = " not drawn";
inline constexpr const char* kReportKindsOpen = " (";
inline constexpr const char* kReportKindsSeparator = ", ";
inline constexpr const char* kReportKindsClose = ")";
inline constexpr const char* kReportInvalid = " invalid";
inline constexpr const char* kReportImageMissing = " image file not found";
inline constexpr const char* kReportImagesMissing = " image files not found";

// Pointer readout: "X:" x "，Y:" y, the separator starting with U+FF0C.
inline constexpr const char* kReadoutX = "X:";
inline constexpr const char* kReadoutY = "，Y:";

// Left-click message boxes.
inline constexpr const char* kMouseDown = "MouseDown: ";
inline constexpr const char* kMouseUp = "MouseUp: ";

// Window caption; with a drawing open it is followed by this and the file's name.
inline constexpr const char* kCaption = "Form1";
inline constexpr const char* kCaptionFileSeparator = " - ";

// Model space in the list of layouts, the caption and --layout.
inline constexpr const char* kModelLayout = "Model";

// The layer list in Panel0 (with a drawing open).
inline constexpr const char* kAllLayersOn = "all on";
inline constexpr const char* kAllLayersOff = "all off";

// A re-read of the open file that failed, in LabelMess: the file's name,
// this, and the reason.
inline constexpr const char* kReloadFailed = " was not read again: ";

// Export (Ctrl+E and --export) and print (Ctrl+P). A message names the
// file on its first line, as the window's messages about files do.
inline constexpr const char* kExportTitle = "Export view";
inline constexpr const char* kExportFilter = "PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)";
inline constexpr const char* kExportUnknownFormat = "The file name must end in .png, .svg or .pdf.";
inline constexpr const char* kExportNotWritten = "The file could not be written: ";
inline constexpr const char* kExportUsage =
    "usage: viewer --export OUT.png|OUT.svg|OUT.pdf [--size WxH] [--layout NAME|all] DRAWING.dxf";
// --layout naming none of the drawing's layouts: this, the name, and the
// list of those there are.
inline constexpr const char* kExportNoLayout = "The drawing has no layout named ";
inline constexpr const char* kExportLayoutsAre = ". Its layouts: ";
inline constexpr const char* kExportBadSize = "--size takes WIDTHxHEIGHT in pixels, each from 1 to 16384.";

}  // namespace texts

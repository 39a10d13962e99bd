#pragma once
// A writer of R2000 (AC1015) drawings for tests and benchmarks only, never
// the program: a `drawing::Sink` that keeps what it is given and writes it as
// an uncompressed DWG file (format description ch. 3): file header with its
// section locators, header variables, an empty class section, the objects
// (tables, blocks, the named object dictionary, entities) and the object map.
//
// Written: linetypes (with dashes), layers, blocks, and the entities LINE,
// CIRCLE, ARC, LWPOLYLINE (bulges, widths), POINT, INSERT (MINSERT for
// arrays), HATCH (polyline loops, solid or with its pattern lines; a
// gradient, which R2000 lacks, is written solid), TEXT and ATTDEF given
// in their own plane (`addPlaneText`), ELLIPSE, SPLINE (by control points),
// MTEXT (its columns in extended data, further columns linked by
// `addLinkedColumns`), and in the paper space sheet ("*Paper_Space": no
// other sheet, no LAYOUT object) its entities and VIEWPORTs, cut to one of
// them by `addClippedViewport`. Everything else a sink can be given is
// counted in `skipped()` and left out. Colours are ACI indices (a true
// colour is written ByLayer); names are Latin-1, as R2000 strings are.

#include "Entities.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dwgwrite {

// A TEXT, or an ATTDEF where `tag` is set, as a file holds it: in the plane
// of its extrusion, left on its baseline, in the STANDARD style.
struct PlaneText {
    std::string value;          // TEXT: the text; ATTDEF: the default value
    std::string tag;
    bool invisible = false;     // ATTDEF: flag 1
    drawing::Point2 at;         // in the text's plane
    double height = 1;
    double normal[3] = {0, 0, 1};
};

// A VIEWPORT of paper space; `boundary` is the index among paper space's
// entities of the one it names as its clip boundary (an index past them
// names no object), none when it names none; it is cut to it where `cut`.
struct PaperViewport {
    drawing::Viewport viewport;
    std::optional<std::size_t> boundary;
    bool cut = false;
};

// An MTEXT whose further columns are the MTEXTs at `columns` (indices among
// the entities of the same space), listed in its extended data.
struct ColumnText {
    drawing::Text text;
    std::vector<std::size_t> columns;
};

class DwgWriter : public drawing::Sink {
public:
    void setHeader(const drawing::Header& h) override { header_ = h; }
    void addLinetype(const drawing::Linetype& lt) override { linetypes_.push_back(lt); }
    void addLayer(const drawing::Layer& layer) override;
    void beginBlock(const std::string& name, drawing::Point2 base) override;
    void endBlock() override;
    void add(const drawing::Props& p, const drawing::Line& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Polyline& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Circle& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Arc& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::PointMark& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Insert& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Ellipse& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Spline& e) override;
    void add(const drawing::Props&, const drawing::Solid&) override { ++skipped_; }
    void add(const drawing::Props& p, const drawing::Hatch& e) override { keep(p, e); }
    void addPlaneText(const drawing::Props& p, const PlaneText& e) { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Text& e) override;
    void addLinkedColumns(const drawing::Props& p, const ColumnText& e) { keep(p, e); }
    void add(const drawing::Props&, const drawing::Face3D&) override { ++skipped_; }
    void add(const drawing::Props&, const drawing::Mesh&) override { ++skipped_; }
    void add(const drawing::Props&, const drawing::XLine&) override { ++skipped_; }
    void add(const drawing::Props&, const drawing::Image&) override { ++skipped_; }
    void beginLayout(const std::string& block) override;
    void endLayout() override { inPaper_ = false; }
    void addViewport(const drawing::Props& p, const drawing::Viewport& v) override;
    void addClippedViewport(const drawing::Props& p, const drawing::Viewport& v, std::size_t boundary,
                            bool cut = true);

    // The whole file.
    std::vector<std::uint8_t> bytes() const;
    // Writes the file; false when it cannot be written.
    bool write(const std::string& path) const;

    // Entities given that the writer leaves out.
    std::size_t skipped() const { return skipped_; }

    using Shape = std::variant<drawing::Line, drawing::Polyline, drawing::Circle, drawing::Arc, drawing::PointMark,
                               drawing::Insert, drawing::Hatch, PlaneText, drawing::Ellipse, drawing::Spline,
                               ColumnText, PaperViewport>;
    struct Entity {
        drawing::Props props;
        Shape shape;
    };
    struct Block {
        std::string name;
        drawing::Point2 base;
        std::vector<Entity> entities;
    };

private:
    template <class S>
    void keep(const drawing::Props& p, const S& s)
    {
        auto& list = inBlock_ ? blocks_.back().entities : inPaper_ ? paper_ : model_;
        list.emplace_back();
        list.back().props = p;
        list.back().shape.template emplace<S>(s);
    }

    drawing::Header header_;
    std::vector<drawing::Linetype> linetypes_;
    std::vector<drawing::Layer> layers_;
    std::vector<Block> blocks_;
    std::vector<Entity> model_;
    std::vector<Entity> paper_;
    bool inBlock_ = false, inPaper_ = false;
    std::size_t skipped_ = 0;
};

}  // namespace dwgwrite

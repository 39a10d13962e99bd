#pragma once
// A drawing as the viewer holds it once read: immutable, shared between the
// reader that built it and the view that draws it.
//
// `DrawingBuilder` is the `Sink` a reader feeds; `finish` resolves the block
// names, drops what can never be drawn (inserts of missing or self-inserting
// blocks) and packs each space into a spatial index. Entities on layers
// that are off or frozen are kept, hidden: a redraw is told which layers to
// show (Layers.h). A block is stored once, however often it is
// inserted, and drawn through each insert's transform.

#include "Entities.h"
#include "FontMetrics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drawing {

struct Bounds {
    double x1, y1, x2, y2;   // x1 <= x2, y1 <= y2
};

struct Model;   // the stored form, shared with the renderer (Model.h)

// A sheet (layout) as the window lists it. Sheet units are the units of
// the sheet's own entities (paper space); the sheet's origin is where the
// plot starts: the lower-left corner of the printable area moved by the
// plot origin. The paper is placed around it as it would be plotted, so
// the paper's lower-left corner lies at −(left margin + plot origin x,
// bottom margin + plot origin y) / plotScale. A sheet whose file gives no
// paper (0 × 0) takes the box of what it draws as its paper.
struct SheetInfo {
    std::string name;
    int tabOrder = 0;
    // In millimetres as plotted: with the plot rotation applied (a quarter
    // turn swaps width and height, and the margins turn with the paper).
    double paperWidth = 0, paperHeight = 0;
    double marginLeft = 0, marginBottom = 0, marginRight = 0, marginTop = 0;
    // Paper millimetres per sheet unit (Layout::plotScale).
    double plotScale = 1;
    Bounds paper{0, 0, 0, 0};       // the paper's outline, sheet units
    Bounds printable{0, 0, 0, 0};   // within the margins, sheet units
    std::size_t viewports = 0;      // viewports onto model space, on or off (the sheet's own view not counted)
};

class Drawing {
public:
    explicit Drawing(std::unique_ptr<const Model> model);
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // The box around everything that is drawn, from the geometry: arcs and
    // ellipses exactly, splines by their curve, texts by their box, inserts
    // through their transform and arrays, on the layers the file shows.
    // Empty when nothing is drawn.
    std::optional<Bounds> extents() const;
    // The same for the layers flagged in `shown` (one flag per layer, by
    // index; layers past its end count as shown).
    std::optional<Bounds> extents(const std::vector<std::uint8_t>& shown) const;
    // Entities per layer, by index, each on its own layer.
    std::vector<std::size_t> layerEntityCounts() const;
    // Entities kept: those of model space, of every sheet and of every
    // block definition (an insert counts once, whatever it repeats).
    std::size_t entityCount() const;
    // The picture files the images name, each once, in the order first met.
    std::vector<std::string> imageFiles() const;

    // The sheets in tab order; model space is not one of them.
    std::vector<SheetInfo> sheets() const;
    // True when model space draws nothing (a drawing made on its sheets).
    bool modelEmpty() const;
    // The paper outline of sheet `sheet` in sheet units, for a fit; empty
    // for an index past the end, or a sheet with neither paper nor content.
    std::optional<Bounds> sheetExtents(std::size_t sheet) const;

    const Model& model() const { return *model_; }

private:
    std::unique_ptr<const Model> model_;
};

class DrawingBuilder : public Sink {
public:
    // Texts are laid out with `metrics`, which must outlive the builder;
    // without fonts, by the fixed estimate.
    explicit DrawingBuilder(const FontMetrics& metrics = fallbackMetrics());
    ~DrawingBuilder() override;

    void addLayer(const Layer& layer) override;
    void beginBlock(const std::string& name, Point2 base) override;
    void endBlock() override;
    void add(const Props&, const Line&) override;
    void add(const Props&, const Polyline&) override;
    void add(const Props&, const Circle&) override;
    void add(const Props&, const Arc&) override;
    void add(const Props&, const Ellipse&) override;
    void add(const Props&, const Spline&) override;
    void add(const Props&, const PointMark&) override;
    void add(const Props&, const Solid&) override;
    void add(const Props&, const Hatch&) override;
    void add(const Props&, const Text&) override;
    void add(const Props&, const Insert&) override;
    void add(const Props&, const Face3D&) override;
    void add(const Props&, const Mesh&) override;
    void add(const Props&, const XLine&) override;
    void add(const Props&, const Image&) override;
    void addImageFile(const std::string& definition, const std::string& file) override;
    void setHeader(const Header&) override;
    // Makes room in model space for what a text file of this size holds.
    void expectBytes(std::uint64_t bytes) override;
    void addLinetype(const Linetype&) override;
    void beginLayout(const std::string& block) override;
    void endLayout() override;
    void addViewport(const Props&, const Viewport&) override;
    void addLayout(const Layout&) override;

    // Hands over the drawing; the builder is empty afterwards. `progress`
    // hears the fraction done (0 to 1, ending with 1) every few ten thousand
    // items and returns false to stop: the result is then null.
    std::shared_ptr<const Drawing> finish(const std::function<bool(double)>& progress = {});

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace drawing

/*
 * Records each call a reader makes on a drawing::Sink as one line of text, so a test can compare
 * what came through with literal strings. Layers, user blocks, layout brackets, viewports and
 * entities go into calls in the order they arrive. Linetypes, layouts and full text details go to
 * their own lists, and setHeader keeps only the last header. Every point and most numbers pass
 * through check, which clears allFinite on any NaN or infinity. num prints six significant digits,
 * and setting basic before a read drops frozen flags, linetypes, widths, gradients and pattern
 * lines.
 */
#pragma once
// A sink that writes down every call as one line of text, so tests compare
// what a reader handed over with literal expectations.

#include "drawing/BoundaryPath.h"
#include "drawing/Entities.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

class Recorder : public drawing::Sink {
public:
    std::vector<std::string> calls;
    // Starts true and is only ever cleared, by check, so one non-finite coordinate, knot, weight,
    // text field or insert value anywhere in the read leaves it false.
    bool allFinite = true;
    // Leaves out what only the viewer's own reader hands over (linetypes,
    // widths, pattern lines), so that its calls compare with libdxflib's.
    bool basic = false;

    // The calls without layers and without the empty layout blocks every
    // writer adds.
    std::vector<std::string> entities() const
    {
        std::vector<std::string> out;
        // The filter works on text alone. It drops a call that starts with LAYER, contains _Space
        // anywhere (such as a *Paper_Space layout or block bracket), or is exactly ENDBLK or
        // ENDLAYOUT. Lines for user BLOCKs and VIEWPORTs stay, but the ENDBLK closing a user block
        // goes.
        for (const std::string& c : calls)
            if (c.rfind("LAYER", 0) != 0 && c.find("_Space") == std::string::npos && c != "ENDBLK" &&
                c != "ENDLAYOUT")
                out.push_back(c);
        return out;
    }
    std::vector<std::string> layers() const
    {
        std::vector<std::string> out;
        // The prefix test uses rfind at position 0, so only lines that begin with LAYER count;
        // they keep the order in which addLayer was called.
        for (const std::string& c : calls)
            if (c.rfind("LAYER", 0) == 0)
                out.push_back(c);
        return out;
    }

    void addLayer(const drawing::Layer& l) override
    {
        // Visibility is printed even in basic mode, but frozen and the layer's linetype only when
        // basic is off, and linetype 0 prints nothing. For example, colour index 1 with linetype 1
        // gives LAYER WALLS I1 lt1.
        calls.push_back("LAYER " + l.name + " " + colour(l.colour) + (l.visible ? "" : " hidden") +
                        (basic || !l.frozen ? "" : " frozen") +
                        (basic || !l.linetype ? "" : " lt" + std::to_string(l.linetype)));
    }
    void addLinetype(const drawing::Linetype& l) override
    {
        // Linetypes go to their own list rather than calls, so entities() never sees them; each
        // dash length follows the name, e.g. 12.5 -3 0 -3.
        std::string s = "LTYPE " + l.name;
        for (double d : l.pattern)
            s += " " + num(d);
        linetypes.push_back(s);
    }
    void setHeader(const drawing::Header& h) override
    {
        // This overwrites any earlier header. pointMode prints as an integer while pointSize goes
        // through num, so a size of -5 keeps its sign.
        header = "HEADER " + h.version + " ltscale " + num(h.linetypeScale) + " pdmode " +
                 std::to_string(h.pointMode) + " pdsize " + num(h.pointSize) + (h.wipeoutFrame ? " frame" : " noframe");
    }
    std::vector<std::string> linetypes;
    std::string header;
    // Texts in full: every field the drawing pass may use.
    std::vector<std::string> textDetails;
    void beginBlock(const std::string& name, drawing::Point2 base) override
    {
        calls.push_back("BLOCK " + name + " " + pt(base));
    }
    void endBlock() override { calls.push_back("ENDBLK"); }
    // Sheets: the brackets and viewports among the calls, the layouts apart.
    void beginLayout(const std::string& block) override { calls.push_back("LAYOUT " + block); }
    void endLayout() override { calls.push_back("ENDLAYOUT"); }
    void addViewport(const drawing::Props& p, const drawing::Viewport& v) override
    {
        // Frozen layer indices follow the twist one by one. After them comes each clip that is
        // set: a vertex outline, an ellipse, or a spline. A viewport with none of these ends at
        // its twist.
        std::string s = "VIEWPORT " + props(p) + " id" + std::to_string(v.id) + (v.on ? " on" : " off") + " " +
                        pt(v.centre) + " " + num(v.width) + "x" + num(v.height) + " view " + pt(v.viewCentre) +
                        " h" + num(v.viewHeight) + " twist " + num(v.twist);
        for (std::uint32_t l : v.frozenLayers)
            s += " frozen" + std::to_string(l);
        if (!v.clip.empty())
            s += " clip" + vertices(v.clip);
        if (const auto& e = v.clipEllipse)
            s += " clip ellipse " + pt(e->centre) + " major " + pt(e->major) + " ratio " + num(e->ratio) + " " +
                 num(e->t0) + ".." + num(e->t1);
        if (const auto& c = v.clipSpline) {
            // A clip spline prints only its degree, closed flag, control points and a count of
            // weights (nine give weights9), with no knots and no space before the count.
            s += " clip spline deg" + std::to_string(c->degree) + (c->closed ? " closed" : "") + " control";
            for (const auto& q : c->control)
                s += " " + pt(q);
            s += " weights" + std::to_string(c->weights.size());
        }
        calls.push_back(s);
    }
    void addLayout(const drawing::Layout& l) override
    {
        // Layouts go to their own list; plotRotation prints as an integer, the units as inches or
        // mm, and the limits as two points.
        layouts.push_back(l.name + " tab" + std::to_string(l.tabOrder) + " " + l.block + " paper " +
                          num(l.paperWidth) + "x" + num(l.paperHeight) + " margins " + num(l.marginLeft) + "," +
                          num(l.marginBottom) + "," + num(l.marginRight) + "," + num(l.marginTop) + " origin " +
                          pt(l.plotOrigin) + " rot" + std::to_string(l.plotRotation) + " scale " +
                          num(l.plotScale) + (l.inches ? " inches" : " mm") + " limits " + pt(l.limitsMin) + " " +
                          pt(l.limitsMax));
    }
    std::vector<std::string> layouts;
    void add(const drawing::Props& p, const drawing::Line& e) override
    {
        calls.push_back("LINE " + props(p) + " " + pt(e.a) + " " + pt(e.b));
    }
    void add(const drawing::Props& p, const drawing::Polyline& e) override
    {
        calls.push_back("POLYLINE " + props(p) + (e.closed ? " closed" : " open") + vertices(e.vertices));
    }
    void add(const drawing::Props& p, const drawing::Circle& e) override
    {
        calls.push_back("CIRCLE " + props(p) + " " + pt(e.centre) + " r" + num(e.radius));
    }
    void add(const drawing::Props& p, const drawing::Arc& e) override
    {
        calls.push_back("ARC " + props(p) + " " + pt(e.centre) + " r" + num(e.radius) + " " + num(e.a0) + ".." +
                        num(e.a1));
    }
    void add(const drawing::Props& p, const drawing::Ellipse& e) override
    {
        calls.push_back("ELLIPSE " + props(p) + " " + pt(e.centre) + " major " + pt(e.major) + " ratio " +
                        num(e.ratio) + " " + num(e.t0) + ".." + num(e.t1));
    }
    void add(const drawing::Props& p, const drawing::Spline& e) override
    {
        // Unlike a clip spline, the entity prints its knots, a space before the weight count, and
        // its fit points. Knots are checked here; control and fit points are checked through pt.
        std::string s = "SPLINE " + props(p) + " deg" + std::to_string(e.degree) + (e.closed ? " closed" : "") +
                        " knots";
        for (double k : e.knots)
            s += " " + num(k);
        s += " control";
        for (const auto& c : e.control)
            s += " " + pt(c);
        s += " weights " + std::to_string(e.weights.size()) + " fit";
        for (const auto& c : e.fit)
            s += " " + pt(c);
        check(e.knots);
        calls.push_back(s);
    }
    void add(const drawing::Props& p, const drawing::PointMark& e) override
    {
        calls.push_back("POINT " + props(p) + " " + pt(e.p));
    }
    void add(const drawing::Props& p, const drawing::Solid& e) override
    {
        std::string s = "SOLID " + props(p);
        for (const auto& c : e.corners)
            s += " " + pt(c);
        calls.push_back(s);
    }
    void add(const drawing::Props& p, const drawing::Hatch& e) override
    {
        // Each loop goes in its own brackets through path. In basic mode the gradient colour is
        // left out, and an empty vector stands in for the pattern so that no pattern lines print.
        std::string s = "HATCH " + props(p) + (e.solidFill ? " solid" : " pattern");
        for (const auto& l : e.loops)
            s += " [" + path(l) + "]";
        if (e.gradient && !basic)
            s += " gradient " + colour(e.gradientColour);
        for (const auto& l : basic ? std::vector<drawing::PatternLine>() : e.pattern) {
            s += " {" + num(l.angle) + " " + pt(l.base) + " " + pt(l.offset);
            for (double d : l.dashes)
                s += " " + num(d);
            s += "}";
        }
        calls.push_back(s);
    }
    void add(const drawing::Props& p, const drawing::Text& e) override
    {
        // What both readers hand over: the content as written, the points,
        // the size and how the text hangs on its point.
        std::string c = std::string(e.mtext ? "MTEXT " : "TEXT ") + props(p) + " \"" + e.formatted + "\" " +
                        pt(e.first) + (e.hasSecond ? " to " + pt(e.second) : "") + " h" + num(e.height) + " rot" +
                        num(e.rotation) + " wf" + num(e.widthFactor);
        // MTEXT shows its attachment number, TEXT its horizontal and vertical justification side
        // by side, e.g. 0 and 0 give just00.
        c += e.mtext ? " attach" + std::to_string(e.attachment)
                     : " just" + std::to_string(e.hJustify) + std::to_string(e.vJustify);
        calls.push_back(c);
        // The second point is checked even when hasSecond is false, so its stored value must also
        // be finite for allFinite to stay true.
        check({e.first.x, e.first.y, e.second.x, e.second.y, e.height, e.rotation, e.widthFactor});
        // The detail line goes to textDetails rather than calls. Font, oblique angle and
        // generation flags can then be compared without lengthening the entity lines.
        std::string d = e.mtext ? "MTEXT" : "TEXT";
        d += " \"" + e.formatted + "\" font " + e.font + " oblique " + num(e.oblique) + " gen" +
             std::to_string(e.generation);
        if (e.mtext)
            d += " width " + num(e.referenceWidth) + " spacing " + num(e.lineSpacing) + " style" +
                 std::to_string(e.lineSpacingStyle) + " dir" + std::to_string(e.direction) + " bg" +
                 std::to_string(e.background.flags) + " columns" + std::to_string(e.columns.type) + "x" +
                 std::to_string(e.columns.count) + " w" + num(e.columns.width) + " g" + num(e.columns.gutter) +
                 " h" + num(e.columns.definedHeight) + (e.columns.linked ? " linked" : "");
        textDetails.push_back(d);
    }
    void add(const drawing::Props& p, const drawing::Insert& e) override
    {
        calls.push_back("INSERT " + props(p) + " " + e.block + " " + pt(e.position) + " s" + num(e.scaleX) + "," +
                        num(e.scaleY) + " rot" + num(e.rotation) + " " + std::to_string(e.columns) + "x" +
                        std::to_string(e.rows) + " " + num(e.columnSpacing) + "," + num(e.rowSpacing));
        // The position is already checked by pt; the scales, rotation and spacings are checked
        // here, while columns and rows are integers.
        check({e.scaleX, e.scaleY, e.rotation, e.columnSpacing, e.rowSpacing});
    }

    void add(const drawing::Props& p, const drawing::Face3D& e) override
    {
        std::string s = "3DFACE " + props(p);
        for (const auto& c : e.corners)
            s += " " + pt(c);
        calls.push_back(s + " hidden" + std::to_string(e.invisibleEdges));
    }
    void add(const drawing::Props& p, const drawing::Mesh& e) override
    {
        std::string s = "MESH " + props(p);
        // Edges are read as pairs of indices into vertices, and at() throws on an index out of
        // range. A lone trailing index is skipped because the loop needs i+1 in range.
        for (std::size_t i = 0; i + 1 < e.edges.size(); i += 2)
            s += " " + pt(e.vertices.at(e.edges[i])) + "-" + pt(e.vertices.at(e.edges[i + 1]));
        calls.push_back(s);
    }
    void add(const drawing::Props& p, const drawing::XLine& e) override
    {
        calls.push_back(std::string(e.ray ? "RAY " : "XLINE ") + props(p) + " " + pt(e.base) + " dir " +
                        pt(e.direction));
    }
    void add(const drawing::Props& p, const drawing::Image& e) override
    {
        std::string s = std::string(e.wipeout ? "WIPEOUT " : "IMAGE ") + props(p) + " " + pt(e.origin) + " u " +
                        pt(e.u) + " v " + pt(e.v) + " clip";
        for (const auto& c : e.boundary)
            s += " " + pt(c);
        if (!e.wipeout)
            s += " file '" + e.file + "' def '" + e.definition + "' " + num(e.pixelWidth) + "x" + num(e.pixelHeight) +
                 " b" + std::to_string(e.brightness) + " c" + std::to_string(e.contrast) + " f" +
                 std::to_string(e.fade) + (e.shown ? "" : " hidden");
        calls.push_back(s);
    }
    void addImageFile(const std::string& definition, const std::string& file) override
    {
        calls.push_back("IMAGEFILE " + definition + " '" + file + "'");
    }

    static std::string num(double v)
    {
        char b[32];
        // Magnitudes under 1e-12 print as 0, so -0 and rounding residue do not show up as -0 or
        // 1e-17. %.6g keeps six significant digits, e.g. pi prints as 3.14159 and 1000000 as
        // 1e+06.
        std::snprintf(b, sizeof b, "%.6g", std::abs(v) < 1e-12 ? 0.0 : v);
        return b;
    }

private:
    void check(const std::vector<double>& v)
    {
        for (double x : v)
            if (!std::isfinite(x))
                allFinite = false;
    }
    std::string pt(drawing::Point2 p)
    {
        // Every printed point goes through here, so pt is also the finiteness check for
        // coordinates.
        check({p.x, p.y});
        return num(p.x) + "," + num(p.y);
    }
    // A line as the point it starts from (and "->" its end where the next
    // segment does not start there), an arc as "arc(centre u v t0..t1)", a
    // spline as "spline(dN control points | fit points)".
    std::string path(const drawing::Path& p)
    {
        using Type = drawing::PathSegment::Type;
        std::string s;
        const std::size_t n = p.segments.size();
        for (std::size_t i = 0; i < n; ++i) {
            const drawing::PathSegment& g = p.segments[i];
            s += i ? " " : "";
            switch (g.type) {
            case Type::Line: {
                s += pt(g.line.a);
                // The index wraps to the first segment after the last, treating the path as a
                // closed loop; with a single segment it compares a line against its own start. A
                // line ending more than 1e-9 from the next start prints its end after ->, so a
                // closed square prints only its four corners.
                const drawing::Point2 next = drawing::boundary::startOf(p.segments[(i + 1) % n]);
                if (drawing::boundary::gap(next, g.line.b) > 1e-9)
                    s += "->" + pt(g.line.b);
                break;
            }
            case Type::Arc:
                s += "arc(" + pt(g.arc.centre) + " " + pt(g.arc.u) + " " + pt(g.arc.v) + " " + num(g.arc.t0) + ".." +
                     num(g.arc.t1) + ")";
                // The arc's centre and axes are checked through pt, so only its parameters are
                // checked here.
                check({g.arc.t0, g.arc.t1});
                break;
            case Type::Spline:
                s += "spline(d" + std::to_string(g.spline.degree);
                for (const auto& c : g.spline.control)
                    s += " " + pt(c);
                s += " |";
                for (const auto& f : g.spline.fit)
                    s += " " + pt(f);
                s += ")";
                check(g.spline.knots);
                check(g.spline.weights);
                break;
            }
        }
        return s;
    }
    std::string vertices(const std::vector<drawing::Vertex>& v)
    {
        std::string s;
        for (const auto& x : v) {
            check({x.x, x.y, x.bulge});
            // A bulge prints as a third number only when it is nonzero, e.g. 50,40,1. Widths
            // follow as w start-end when either is nonzero and basic is off, e.g. w1-2.
            s += " " + num(x.x) + "," + num(x.y) + (x.bulge != 0 ? "," + num(x.bulge) : "");
            if (!basic && (x.startWidth != 0 || x.endWidth != 0))
                s += " w" + num(x.startWidth) + "-" + num(x.endWidth);
        }
        return s;
    }
    static std::string colour(drawing::Colour c)
    {
        switch (c.mode) {
        case drawing::Colour::ByLayer: return "BL";
        case drawing::Colour::ByBlock: return "BB";
        case drawing::Colour::Index: return "I" + std::to_string(c.value);
        case drawing::Colour::True: {
            char b[16];
            // A true colour prints as T followed by at least six upper-case hex digits, e.g. value
            // 0xFF0000 gives TFF0000.
            std::snprintf(b, sizeof b, "T%06X", c.value);
            return b;
        }
        }
        // This is reached only for a mode outside the four listed cases.
        return "?";
    }
    // The linetype only where it is not ByLayer at scale 1.
    std::string props(const drawing::Props& p)
    {
        // Layer index and colour always print, and in basic mode nothing else does. Otherwise a
        // ByBlock linetype prints ltBB, any other index that is not ByLayer prints ltN, and a
        // scale other than 1 adds lts, e.g. lts2.
        std::string s = "L" + std::to_string(p.layer) + " " + colour(p.colour);
        if (basic)
            return s;
        if (p.linetype == drawing::kLinetypeByBlock)
            s += " ltBB";
        else if (p.linetype != drawing::kLinetypeByLayer)
            s += " lt" + std::to_string(p.linetype);
        if (p.linetypeScale != 1)
            s += " lts" + num(p.linetypeScale);
        return s;
    }
};

// A seeded storm of random input through Qt on the real window: every button
// and modifier, presses and releases in any order, double clicks, moves inside
// and far outside the panel, wheel deltas of any size on both axes, the
// navigation keys wherever the pointer is, window resizes from nothing to the
// whole desktop and splitter drags. The invariants are checked after every
// event. On a violation the failing prefix is shrunk (delta debugging: each
// candidate replayed in a fresh window) and the seed and the shortest sequence
// found are printed.
//
//   VIEWER_STORM_EVENTS=N   number of events (default 3000)
//   VIEWER_STORM_SEED=S     seed (default 20261214)
//
// The kinds of event are one table: a new kind of input is one more row.

#include "Harness.h"
#include "ViewMath.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;

namespace {

using Rng = std::mt19937_64;

// One input event, replayable in any window: what it does depends only on
// these fields and on which buttons the events before it left held.
struct Event {
    int kind = 0;
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers mods;
    double x = 0, y = 0;   // panel pixels
    long long a = 0, b = 0;   // kind-specific: delta and axis, key and place, width and height
};

// A window under the storm and the buttons the storm holds on it.
struct StormWindow {
    StormWindow() : viewer((WriteIni(std::nullopt), std::make_unique<Viewer>()))
    {
        viewer->setPanelSize(400, 300);
        form().dispBai(0, 0, 1);
    }
    ~StormWindow()
    {
        // Qt remembers held buttons across windows: let go of them all.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (held & b) {
                held &= ~b;
                UserMouse(form(), QEvent::MouseButtonRelease, {-5, -5}, b, held);
            }
    }
    TForm1& form() { return viewer->form(); }
    std::unique_ptr<Viewer> viewer;
    Qt::MouseButtons held;
};

// --- the kinds of event -------------------------------------------------------

double coordinate(Rng& rng)
{
    std::uniform_int_distribution<int> where(0, 9);
    const int w = where(rng);
    if (w < 7)
        return std::uniform_real_distribution<double>(-5, 420)(rng);   // on or about the panel
    if (w < 9)
        return std::uniform_real_distribution<double>(-3000, 3000)(rng);
    return std::uniform_real_distribution<double>(-1e5, 1e5)(rng);   // far away
}

Qt::KeyboardModifiers modifiers(Rng& rng)
{
    Qt::KeyboardModifiers m;
    for (Qt::KeyboardModifier k : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        if (std::uniform_int_distribution<int>(0, 5)(rng) == 0)
            m |= k;
    return m;
}

Qt::MouseButton anyButton(Rng& rng)
{
    static constexpr Qt::MouseButton kButtons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    return kButtons[std::uniform_int_distribution<int>(0, 2)(rng)];
}

Qt::MouseButton heldOrAny(Rng& rng, Qt::MouseButtons held, bool preferHeld)
{
    for (int tries = 0; tries < 8; ++tries) {
        const Qt::MouseButton b = anyButton(rng);
        if (bool(held & b) == preferHeld)
            return b;
    }
    return anyButton(rng);
}

const char* buttonName(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? "left" : b == Qt::RightButton ? "right" : b == Qt::MiddleButton ? "middle" : "none";
}

std::string modsName(Qt::KeyboardModifiers m)
{
    std::string s;
    if (m & Qt::ShiftModifier) s += "+shift";
    if (m & Qt::ControlModifier) s += "+ctrl";
    if (m & Qt::AltModifier) s += "+alt";
    if (m & Qt::MetaModifier) s += "+meta";
    return s;
}

std::string at(const Event& e)
{
    std::ostringstream s;
    s << " at (" << e.x << ", " << e.y << ")" << modsName(e.mods);
    return s.str();
}

constexpr int kKeys[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End,  Qt::Key_Home, Qt::Key_Left,
                         Qt::Key_Up,     Qt::Key_Right,    Qt::Key_Down, Qt::Key_Insert};
constexpr const char* kKeyNames[] = {"PageUp", "PageDown", "End", "Home", "Left", "Up", "Right", "Down", "Insert"};
constexpr const char* kPlaces[] = {"over the panel", "over Panel2", "over Panel0", "outside the window"};

// Where the pointer is put for a key.
QPoint keyPointer(TForm1& f, long long place, double x, double y)
{
    switch (place) {
    case 0: return PanelToScreen(f, {std::fmod(std::fabs(x), 400), std::fmod(std::fabs(y), 300)});
    case 1: return f.Panel2->mapToGlobal(QPoint(10, 2));
    case 2: return f.Panel0->mapToGlobal(QPoint(2, 10));
    default: return QPoint(-700, -700);
    }
}

void pressAndRelease(StormWindow& r, const Event& e, bool asDouble)
{
    r.held |= e.button;
    UserMouse(r.form(), asDouble ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, {e.x, e.y}, e.button,
              r.held, e.mods);
    r.held &= ~e.button;
    UserMouse(r.form(), QEvent::MouseButtonRelease, {e.x, e.y}, e.button, r.held, e.mods);
}

struct Kind {
    const char* name;
    int weight;
    Event (*make)(Rng& rng, Qt::MouseButtons held);
    void (*send)(StormWindow& r, const Event& e);
    std::string (*describe)(const Event& e);
};

const Kind kKinds[] = {
    {"press", 14,
     [](Rng& rng, Qt::MouseButtons held) {
         Event e;
         e.button = heldOrAny(rng, held, std::uniform_int_distribution<int>(0, 9)(rng) == 0);
         e.mods = modifiers(rng);
         e.x = coordinate(rng);
         e.y = coordinate(rng);
         return e;
     },
     [](StormWindow& r, const Event& e) {
         r.held |= e.button;
         UserMouse(r.form(), QEvent::MouseButtonPress, {e.x, e.y}, e.button, r.held, e.mods);
     },
     [](const Event& e) { return std::string("press ") + buttonName(e.button) + at(e); }},
    {"release", 14,
     [](Rng& rng, Qt::MouseButtons held) {
         Event e;
         e.button = heldOrAny(rng, held, std::uniform_int_distribution<int>(0, 9)(rng) != 0);
         e.mods = modifiers(rng);
         e.x = coordinate(rng);
         e.y = coordinate(rng);
         return e;
     },
     [](StormWindow& r, const Event& e) {
         r.held &= ~e.button;
         UserMouse(r.form(), QEvent::MouseButtonRelease, {e.x, e.y}, e.button, r.held, e.mods);
     },
     [](const Event& e) { return std::string("release ") + buttonName(e.button) + at(e); }},
    {"double click", 3,
     [](Rng& rng, Qt::MouseButtons) {
         Event e;
         e.button = anyButton(rng);
         e.mods = modifiers(rng);
         e.x = coordinate(rng);
         e.y = coordinate(rng);
         return e;
     },
     [](StormWindow& r, const Event& e) {
         pressAndRelease(r, e, false);
         pressAndRelease(r, e, true);
     },
     [](const Event& e) { return std::string("double click ") + buttonName(e.button) + at(e); }},
    {"move", 40,
     [](Rng& rng, Qt::MouseButtons) {
         Event e;
         e.mods = modifiers(rng);
         e.x = coordinate(rng);
         e.y = coordinate(rng);
         return e;
     },
     [](StormWindow& r, const Event& e) {
         UserMouse(r.form(), QEvent::MouseMove, {e.x, e.y}, Qt::NoButton, r.held, e.mods);
     },
     [](const Event& e) { return std::string("move") + at(e); }},
    {"wheel", 10,
     [](Rng& rng, Qt::MouseButtons) {
         Event e;
         e.mods = modifiers(rng);
         e.x = coordinate(rng);
         e.y = coordinate(rng);
         // 1 to 2^31 either way, weighted towards whole and partial notches.
         static constexpr long long kSizes[] = {1, 15, 60, 120, 120, 120, 240, 1200};
         const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
         long long size = pick < 8 ? kSizes[pick] : std::uniform_int_distribution<long long>(1, 1ll << 31)(rng);
         if (pick == 9 && std::uniform_int_distribution<int>(0, 1)(rng))
             size = 1ll << 31;
         const bool negative = std::uniform_int_distribution<int>(0, 1)(rng);
         // +2^31 does not fit an int: the largest positive delta is 2^31 - 1.
         e.a = negative ? -size : std::min<long long>(size, INT_MAX);
         e.b = std::uniform_int_distribution<int>(0, 3)(rng) == 0;   // horizontal
         return e;
     },
     [](StormWindow& r, const Event& e) {
         const int d = static_cast<int>(e.a);
         SendWheel(r.form(), {e.x, e.y}, e.b ? QPoint(d, 0) : QPoint(0, d), r.held, e.mods);
     },
     [](const Event& e) {
         return std::string("wheel ") + (e.b ? "x " : "y ") + std::to_string(e.a) + at(e);
     }},
    {"key", 10,
     [](Rng& rng, Qt::MouseButtons) {
         Event e;
         e.a = std::uniform_int_distribution<int>(0, static_cast<int>(std::size(kKeys)) - 1)(rng);
         e.b = std::uniform_int_distribution<int>(0, 9)(rng);
         e.b = e.b < 6 ? 0 : e.b - 6;   // mostly over the panel
         e.mods = std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? Qt::ShiftModifier : modifiers(rng);
         e.x = coordinate(rng);
         e.y = coordinate(rng);
         return e;
     },
     [](StormWindow& r, const Event& e) {
         QCursor::setPos(keyPointer(r.form(), e.b, e.x, e.y));
         SendKey(r.form(), kKeys[e.a], e.mods);
     },
     [](const Event& e) {
         return std::string("key ") + kKeyNames[e.a] + modsName(e.mods) + " " + kPlaces[e.b];
     }},
    {"resize", 4,
     [](Rng& rng, Qt::MouseButtons) {
         const QSize desk = QGuiApplication::primaryScreen()->size();
         Event e;
         const int pick = std::uniform_int_distribution<int>(0, 4)(rng);
         if (pick == 0) {
             e.a = 0, e.b = 0;
         } else if (pick == 1) {
             e.a = desk.width(), e.b = desk.height();
         } else if (pick == 2) {
             e.a = std::uniform_int_distribution<int>(0, 100)(rng);
             e.b = std::uniform_int_distribution<int>(0, 100)(rng);
         } else {
             e.a = std::uniform_int_distribution<int>(0, desk.width())(rng);
             e.b = std::uniform_int_distribution<int>(0, desk.height())(rng);
         }
         return e;
     },
     [](StormWindow& r, const Event& e) {
         r.form().resize(int(e.a), int(e.b));
         QApplication::processEvents();
     },
     [](const Event& e) { return "resize the window to " + std::to_string(e.a) + "x" + std::to_string(e.b); }},
    {"splitter drag", 3,
     [](Rng& rng, Qt::MouseButtons) {
         Event e;
         e.a = std::uniform_int_distribution<int>(-700, 700)(rng);
         return e;
     },
     [](StormWindow& r, const Event& e) {
         QWidget* s = r.form().Splitter1;
         const QPoint local(5, 1);
         const QPoint g = s->mapToGlobal(local);
         QMouseEvent press(QEvent::MouseButtonPress, local, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(s, &press);
         for (int step = 1; step <= 3; ++step) {
             const QPoint d(0, int(e.a) * step / 3);
             QMouseEvent move(QEvent::MouseMove, local + d, g + d, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(s, &move);
         }
         const QPoint d(0, int(e.a));
         QMouseEvent release(QEvent::MouseButtonRelease, local + d, g + d, Qt::LeftButton, Qt::NoButton,
                             Qt::NoModifier);
         QApplication::sendEvent(s, &release);
         QApplication::processEvents();
     },
     [](const Event& e) { return "drag the splitter by " + std::to_string(e.a); }},
};

int kindNamed(const std::string& name)
{
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (name == kKinds[i].name)
            return static_cast<int>(i);
    return -1;
}

const int kMoveKind = kindNamed("move");

Event makeEvent(Rng& rng, Qt::MouseButtons held)
{
    int total = 0;
    for (const Kind& k : kKinds)
        total += k.weight;
    int pick = std::uniform_int_distribution<int>(0, total - 1)(rng);
    int kind = 0;
    while (pick >= kKinds[kind].weight)
        pick -= kKinds[kind++].weight;
    Event e = kKinds[kind].make(rng, held);
    e.kind = kind;
    return e;
}

// --- invariants ---------------------------------------------------------------

struct View {
    double x1, y1, x2, y2, s;
    static View now() { return {WinX1, WinY1, WinX2, WinY2, WinScale}; }
    bool operator==(const View& o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && s == o.s;
    }
};

// The view window spans the panel's pixels. Rounding is allowed for: a few
// units in the last place of the largest edge, and half a pixel that a window
// keeps from the precision limit when it zooms back out (there one pixel is
// only a few units in the last place wide).
bool spans(double lo, double hi, double scale, double pixels)
{
    const double edge = std::max(std::fabs(lo), std::fabs(hi));
    const double slack = 0.5 + 64 * DBL_EPSILON * edge * scale;
    return std::fabs((hi - lo) * scale - pixels) <= slack;
}

// The first invariant that does not hold after event e, as "name: details".
std::optional<std::string> violation(StormWindow& r, const Event& e, const View& before)
{
    TForm1& f = r.form();
    std::ostringstream why;
    const View v = View::now();
    if (!(std::isfinite(v.s) && v.s > 0)) {
        why << "scale: WinScale " << v.s;
        return why.str();
    }
    if (!view::isUsable({v.x1, v.y1, v.x2, v.y2, v.s})) {
        why << "window: " << v.x1 << ".." << v.x2 << " by " << v.y1 << ".." << v.y2;
        return why.str();
    }
    // A panel without area has no aspect; the window keeps the last one.
    const bool area = PanelW > 0 && PanelH > 0;
    if (area && (!spans(v.x1, v.x2, v.s, PanelW) || !spans(v.y1, v.y2, v.s, PanelH))) {
        why.precision(17);
        why << "aspect: window " << (v.x2 - v.x1) * v.s << " by " << (v.y2 - v.y1) * v.s << " px, panel "
            << PanelW << " by " << PanelH;
        return why.str();
    }
    const bool dragging = f.WrkBmp || f.MouseMiddleFlag;
    if (!dragging && (PanelW != f.Panel1->width() || PanelH != f.Panel1->height())) {
        why << "panel size: PanelW/PanelH " << PanelW << "x" << PanelH << ", Panel1 " << f.Panel1->width() << "x"
            << f.Panel1->height();
        return why.str();
    }
    const QObjectList& kids = f.Panel1->children();
    if (kids.size() != 2 || kids.first() != f.im || kids.last() != f.pa || !f.im || !f.pa) {
        why << "layers: " << kids.size() << " children of Panel1";
        return why.str();
    }
    if (r.held == Qt::NoButton && dragging)
        return std::string("snapshot: a drag snapshot is held with every button up");
    if (r.held == Qt::NoButton && f.pa->isVisible())
        return std::string("band: a rubber band is shown with every button up");
    if (e.kind == kMoveKind && r.held == Qt::NoButton && !(v == before))
        return std::string("hover: a move with no button held changed the view");
    return std::nullopt;
}

// Replays events in a fresh window; the index and text of the first violation.
std::optional<std::pair<size_t, std::string>> replay(const std::vector<Event>& events)
{
    StormWindow r;
    for (size_t i = 0; i < events.size(); ++i) {
        const View before = View::now();
        kKinds[events[i].kind].send(r, events[i]);
        if (auto why = violation(r, events[i], before))
            return std::make_pair(i, *why);
    }
    return std::nullopt;
}

std::string invariantName(const std::string& why) { return why.substr(0, why.find(':')); }

// Delta debugging: drops ever smaller chunks as long as the same invariant
// still breaks; at most `budget` replays.
std::vector<Event> shrink(std::vector<Event> events, const std::string& name, int budget)
{
    auto fails = [&](const std::vector<Event>& candidate) {
        const auto v = replay(candidate);
        return v && invariantName(v->second) == name;
    };
    size_t n = 2;
    while (events.size() >= 2 && budget > 0) {
        const size_t chunk = (events.size() + n - 1) / n;
        bool reduced = false;
        for (size_t start = 0; start < events.size() && budget > 0; start += chunk) {
            std::vector<Event> rest(events.begin(), events.begin() + start);
            rest.insert(rest.end(), events.begin() + std::min(events.size(), start + chunk), events.end());
            --budget;
            if (fails(rest)) {
                // Whatever comes after the first violation is not needed.
                const auto v = replay(rest);
                rest.resize(v->first + 1);
                events = rest;
                n = std::max<size_t>(n - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            if (n >= events.size())
                break;
            n = std::min(events.size(), n * 2);
        }
    }
    return events;
}

long long envNumber(const char* name, long long fallback)
{
    const char* s = std::getenv(name);
    if (!s || !*s)
        return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    return end && *end == '\0' ? v : fallback;
}

}  // namespace

TEST(Storm, RandomEventsKeepInvariants)
{
    WriteIni(std::nullopt);
    const auto seed = static_cast<std::uint64_t>(envNumber("VIEWER_STORM_SEED", 20261214));
    const long long count = std::max(0ll, envNumber("VIEWER_STORM_EVENTS", 3000));
    std::cout << "storm seed " << seed << ", " << count << " events" << std::endl;
    RecordProperty("seed", std::to_string(seed));

    Rng rng(seed);
    std::vector<Event> events;
    events.reserve(static_cast<size_t>(std::min(count, 1000000ll)));
    std::optional<std::string> failure;
    {
        StormWindow r;
        for (long long i = 0; i < count && !failure; ++i) {
            events.push_back(makeEvent(rng, r.held));
            const View before = View::now();
            kKinds[events.back().kind].send(r, events.back());
            failure = violation(r, events.back(), before);
        }
    }
    if (!failure)
        return;

    std::cout << "storm seed " << seed << ": after event " << events.size() - 1 << ": " << *failure << "\n"
              << "shrinking " << events.size() << " events..." << std::endl;
    const std::vector<Event> shortest = shrink(events, invariantName(*failure), 300);
    const auto shown = replay(shortest);
    std::ostringstream seq;
    for (size_t i = 0; i < shortest.size(); ++i)
        seq << "  " << i << ": " << kKinds[shortest[i].kind].describe(shortest[i]) << "\n";
    FAIL() << "storm seed " << seed << ": " << (shown ? shown->second : *failure) << "\n"
           << "shortest sequence found (" << shortest.size() << " events, from a fresh 400x300 panel at the fit):\n"
           << seq.str();
}

#pragma once
// What the mouse and the keyboard do to a graph, without a window: hit-testing
// the annotations, the legend, the axis titles and the plot area with its
// handles; moving and resizing them; the zoom rectangle turned into axis
// ranges; adding and removing annotations.
//
// Hit-testing works on the pixel boxes of the last drawing on the screen
// (GraphHitBoxes), copied out of the record after each paint, because a
// drawing for a printer or a bitmap overwrites the record's pixel boxes with
// its own scale. Items that are hidden or beyond their count are never hit.
//
// Positions of annotations are frame units: fractions 0..1 of the drawing
// surface, from its top-left corner.

#include <QPoint>
#include <QRect>
#include <QSize>

#include "libplot/pl_axis.h"
#include "libplot/pl_plot.h"

// What a press can select.
enum class GraphItem {
    None,
    Text,         //!< a text annotation
    Line,         //!< a line annotation
    Rectangle,    //!< a rectangle annotation
    Ellipse,      //!< an ellipse annotation
    Legend,       //!< the whole legend
    BottomTitle,  //!< the bottom axis title
    LeftTitle,    //!< the left axis title
    PlotArea,     //!< the plot area (shows its handles, no drag)
    AreaHandle,   //!< one of the plot area's five handles (index: GraphAreaHandle)
};

// The part of a line, rectangle or ellipse that was grabbed.
enum class GraphGrab {
    Whole,   //!< the whole item
    First,   //!< a line's start, a box's first corner (x0, y0)
    Second,  //!< a line's end, a box's second corner (x1, y1)
};

// The plot area's handles, in their hit-test order.
enum GraphAreaHandle { kHandleBottom = 0, kHandleLeft, kHandleTop, kHandleRight, kHandleCentre };
inline constexpr int kAreaHandleCount = 5;

struct GraphSelection {
    GraphItem item = GraphItem::None;
    int index = -1;  //!< annotation index, or the handle for AreaHandle
    GraphGrab grab = GraphGrab::Whole;

    bool isNone() const { return item == GraphItem::None; }
    // A text, line, rectangle or ellipse.
    bool isAnnotation() const {
        return item == GraphItem::Text || item == GraphItem::Line || item == GraphItem::Rectangle ||
               item == GraphItem::Ellipse;
    }
    // Something a drag moves (everything but the bare plot area).
    bool isMovable() const { return item != GraphItem::None && item != GraphItem::PlotArea; }
    bool operator==(const GraphSelection&) const = default;
};

// The pixel boxes of the last screen drawing.
struct GraphHitBoxes {
    pl_rect frame{};
    pl_rect area{};
    pl_rect legend{};
    pl_rect legendEntries[PL_MAX_CURVES]{};
    pl_rect axisTitles[2]{};  //!< bottom, left
    pl_rect tickLabels[2]{};  //!< bottom, left
    pl_rect texts[PL_MAX_ITEMS]{};
    pl_rect lines[PL_MAX_ITEMS]{};
    QPoint lineStart[PL_MAX_ITEMS];
    QPoint lineEnd[PL_MAX_ITEMS];
    pl_rect rects[PL_MAX_ITEMS]{};
    pl_rect ellipses[PL_MAX_ITEMS]{};

    // Copies the boxes of a record that was just drawn; the line ends are
    // placed as the renderer places them (⌈x · width⌉, ⌈y · height⌉).
    static GraphHitBoxes fromPlot(const plot_t& plot);
};

// A point inside a pixel box (left and top inclusive, right and bottom not).
bool rectContains(const pl_rect& box, QPoint p);
QRect toQRect(const pl_rect& box);

// The line hit test: a line whose pixel box is `box`, running from top-left to
// bottom-right, or from bottom-left to top-right when `upward`. Nearly
// vertical (width < 4) and nearly horizontal (height < 4) lines are hit within
// 4 pixels; a slanted line within a band of ten overlapping boxes along it.
bool lineAnnotationHit(const pl_rect& box, bool upward, QPoint p);

// The half-size of the plot area's handle squares: 0.007 × (width + height) ÷
// 2 pixels, limited to 4..8.
int areaHandleHalfSize(const pl_rect& area);
// The square of one handle (kHandleBottom .. kHandleCentre).
QRect areaHandleBox(const pl_rect& area, int handle);

// The 8 × 8 square around a point (the grab squares of ends and corners).
QRect grabSquare(QPoint centre);

// The first item under a press, in this order: texts; for each line its
// start, its end, the line; for each rectangle its first corner, second
// corner, the box; the same for the ellipses; the legend; the bottom axis
// title and the left axis title (when shown); the plot area's handles; the
// plot area.
GraphSelection hitTestGraph(const plot_t& plot, const GraphHitBoxes& boxes, QPoint p);

// Only the annotations (for the context menu and a double click): the whole
// item under the point, or none.
GraphSelection hitTestAnnotation(const plot_t& plot, const GraphHitBoxes& boxes, QPoint p);

// The curve whose legend entry lies under the point (within the legend box),
// or -1.
int legendEntryAt(const plot_t& plot, const GraphHitBoxes& boxes, QPoint p);

// True while the item still exists (below its count and not hidden).
bool selectionValid(const plot_t& plot, const GraphSelection& selection);

// The pixel outline of the selected item as it is drawn now (for the
// selection marks and the drag feedback); empty for none.
QRect selectionOutline(const GraphHitBoxes& boxes, const GraphSelection& selection);

// ---- changes ---------------------------------------------------------------

// Commits a drag of `selection` from `press` to `release`. Texts, lines,
// rectangles, ellipses, the legend (every curve's legend box) and the two axis
// titles move by the displacement divided by the frame's pixel size, keeping
// their size; a grabbed corner or end moves alone. The release point must lie
// more than 10 pixels inside the graph frame in both directions, else nothing
// changes. The plot area's handles move its edges or the whole area (see
// plotAreaDragged); moving the whole area moves the four axis title boxes
// with it (each kept inside 0..1). Returns true when the record changed.
bool commitDrag(plot_t& plot, const GraphHitBoxes& boxes, const GraphSelection& selection,
                QPoint press, QPoint release);

// The plot area's pixel box after dragging `handle` by `delta`: an edge
// handle moves that edge, the centre handle the whole area. The area keeps at
// least 120 pixels in width and height and stays at least 4 % of the frame's
// width (height) away from the frame's edges.
pl_rect plotAreaDragged(const pl_rect& area, const pl_rect& frame, int handle, QPoint delta);

// Moves the selected item by whole pixels (the arrow keys): the item must
// stay inside the frame (0..1), else nothing changes; the plot area (or a
// handle) moves the whole area within the limits of plotAreaDragged.
bool nudgeSelection(plot_t& plot, const GraphHitBoxes& boxes, const GraphSelection& selection,
                    int dx, int dy);

// Zoom in to a rectangle drawn in the plot area (`band`, in pixels, any
// corner order; its edges are clamped to the plot area). Nothing happens
// unless it is more than 10 pixels wide and high. The bottom and left ranges
// become the ranges under the band (in decade exponents on a logarithmic
// axis), rounded outwards with ml_round_down / ml_round_up, made symmetric
// by pl_symmetric_range and stored smaller first. A bottom axis spanning
// less than 1e-31 (linear) or one decade (logarithmic) stops the zoom; such
// a left axis is left as it is. Returns true when a range changed.
bool zoomToBand(plot_t& plot, const pl_rect& area, QRect band);

// ---- mouse wheel and panning ----------------------------------------------

// What one notch of the wheel (120 eighths of a degree) multiplies a linear
// span by when zooming in; zooming out divides by it.
inline constexpr double kWheelZoomFactor = 0.8;

// Which axes a wheel zoom changes.
enum class WheelAxes { Both, Bottom, Left };

// Zooms about the point `at` (pixels; it must lie inside the plot area):
// `notches` > 0 zooms in, < 0 out, by kWheelZoomFactor per notch. A linear
// axis keeps the value under `at` where it is: its range becomes
// at − (at − min)·f .. at + (max − at)·f. A logarithmic axis, whose range is
// whole decades, loses (zooming in) or gains (zooming out) one decade per
// notch at the end farther from `at`. The zoom rules' limits hold: an axis is
// not zoomed in below a span of 1e-31 (linear) or one decade (logarithmic),
// nor out once its span exceeds 10 times (logarithmic: 1000 times) its
// reference span (the view's range at the last automatic scaling); such an
// axis is left as it is. Returns true when a range changed.
bool zoomAboutPoint(plot_t& plot, const pl_rect& area, QPoint at, int notches, WheelAxes axes,
                    const pl_range& bottomReference, const pl_range& leftReference);

// The bottom and left ranges (the start of a pan).
struct PanStart {
    pl_range bottom{};
    pl_range left{};
    static PanStart of(const plot_t& plot);
};

// Pans: the bottom and left ranges become `start` moved by the mouse's
// displacement `delta` (pixels) from the press, so that the data follow the
// mouse. A linear range moves by delta ÷ the plot area's extent × its span;
// a logarithmic one by whole decades (the displacement rounded to the nearest
// decade), so a short drag leaves it where it was. Returns true when a range
// differs from what it was before the call.
bool panRanges(plot_t& plot, const pl_rect& area, const PanStart& start, QPoint delta);

// Adds a line, rectangle or ellipse drawn from `a` to `b` (pixels): a line
// needs two different points, a box a size in both directions, and fewer than
// 16 items of its kind must exist. The point with the smaller x becomes the
// first point; positions are frame units relative to the graph frame. The
// new item has flags 0, width 1 (and, for a line, no arrow heads); its other
// settings are those already in the slot. Returns its index, or -1.
int addAnnotation(plot_t& plot, const pl_rect& frame, GraphItem kind, QPoint a, QPoint b);

// Appends the text `text` as a new text annotation with its box from `at` to
// `at + extent` (pixels) over the drawing surface's size: hidden bits and
// owner tag cleared. Needs fewer than 16 texts, a text of 1 to 254
// characters and a drawing surface of at least 100 × 100 pixels. Returns the
// index, or -1.
int addTextAnnotation(plot_t& plot, const std::u16string& text, QPoint at, QSize extent);

// Writes a text into an annotation's text field (at most 255 characters).
void setAnnotationText(pl_text& item, const std::u16string& text);

// Removes the selected annotation: the following slots move down one place
// (with their font objects and pixel boxes), the count drops, and the freed
// last slot takes the settings of the same slot of `defaults` (the default
// graph) with an empty pixel box. False when nothing was removed.
bool removeAnnotation(pl_graph& graph, const plot_t& defaults, const GraphSelection& selection);

// Removes text annotation `index` as an emptied text: the following texts
// move down, the freed last slot's text, box and font object are cleared.
bool removeTextAnnotation(pl_graph& graph, int index);

// The next (or previous) visible annotation after `current`, in the order
// texts, lines, rectangles, ellipses, wrapping around; none when there is
// none.
GraphSelection nextAnnotation(const plot_t& plot, const GraphSelection& current, bool forward);

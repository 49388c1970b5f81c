// Drawing a graph: two curves of 8192 points (measured points as symbols, a
// fitted line), two reference lines and 16 annotations (4 texts with
// superscripts, 4 lines with arrow heads, 4 rectangles, 4 ellipses), titles
// and legend, into a 1920 × 1080 image, as the graph window and the export
// draw it: fonts built, validation, pl_draw on the QPainter surface.
//
//  - DrawGraphImage/128 and /1024: the whole path at the default decimation
//    limit (128 points drawn per curve) and at the largest (1024);
//  - DrawGraphLibplot: the plot library alone, on a surface that only counts
//    the calls, at the default limit.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "libmath/ml_number.h"
#include "libmath/ml_vector.h"
#include "libplot/pl_draw.h"
#include "libplot/pl_plot.h"
#include "platform/graph_export.h"

namespace {

constexpr int kPoints = 8192;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Creates a QGuiApplication on the offscreen platform only if none exists yet, so QPainter and
// fonts work without a display. The static argc and argv stay alive as long as the application,
// which Qt requires.
void ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "draw_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

// A column of kPoints values.
struct Column {
    vector_t v{};
    // Fills the vector with f(0) … f(kPoints-1), clears every mask, and labels the column by its
    // role.
    Column(int id, uint8_t role, double (*f)(int)) {
        ml_status st{};
        ml_vector_create(&v, kPoints, id, u"A", st);
        v.role = role;
        v.status = 0;
        ml_vector_set_text(v.label, ML_VECTOR_LABEL_LEN, role == ML_ROLE_X ? u"V (V)" : u"I (A)");
        for (int k = 0; k < kPoints; ++k) {
            v.values[k] = f(k);
            v.masks[k] = 0;
        }
    }
    ~Column() {
        ml_status st{};
        ml_vector_delete(&v, st);
    }
};

// Spreads the points evenly from -0.2 V at k = 0 to 0.6 V at k = kPoints-1, in steps of 0.8 / 8191
// V.
double voltage(int k) {
    return -0.2 + 0.8 * k / (kPoints - 1);
}
double current(int k) {
    const double v = voltage(k);
    // A one-diode curve: light current 0.76 A, saturation 3e-7 A, factor 1.5 at 0.0259 V, shunt 50
    // ohm. At k = 0… at v = 0 it gives exactly -0.76 A.
    return -0.76 + 3e-7 * (std::exp(v / (1.5 * 0.0259)) - 1) + v / 50;
}
double measured(int k) {
    // Adds a deterministic ±2 mA sine scatter, so every run draws the same symbols.
    return current(k) + 0.002 * std::sin(k * 0.37);
}

// The graph of the benchmark, its columns kept with it.
struct Scene {
    // The columns are declared before graph, so they exist when the constructor adds the curves.
    // Members are destroyed after the destructor body, so they also outlive pl_clear_runtime.
    Column vx{1, ML_ROLE_X, voltage};
    Column iy{2, ML_ROLE_Y, measured};
    Column fx{3, ML_ROLE_X, voltage};
    Column fy{4, ML_ROLE_Y, current};
    pl_graph graph;

    explicit Scene(int maxPoints) {
        pl_set_defaults(&graph);
        plot_t& p = graph.image;
        // The decimation limit under test: how many points of each curve are drawn.
        p.max_points = maxPoints;
        p.show_title = 1;
        ml_u16_copy(p.title.text, PL_TEXT_LEN, u"Current-Voltage Characteristic");
        ml_u16_copy(p.axes[PL_AXIS_BOTTOM].title.text, PL_TEXT_LEN, u"Voltage (V)");
        ml_u16_copy(p.axes[PL_AXIS_LEFT].title.text, PL_TEXT_LEN, u"Current (A)");
        p.axes[PL_AXIS_BOTTOM].min = -0.2;
        p.axes[PL_AXIS_BOTTOM].max = 0.6;
        p.axes[PL_AXIS_LEFT].min = -0.8;
        p.axes[PL_AXIS_LEFT].max = 0.2;
        // Curve 0 pairs the measured columns and is styled with blue symbols. Curve 1 pairs the
        // fitted columns and is styled as a 2-pixel red line.
        pl_curve_add(&graph, &vx.v, &iy.v);
        pl_curve_add(&graph, &fx.v, &fy.v);
        p.curves[0].line = 0x01;
        p.curves[0].symbol = 0x21;
        p.curves[0].symbol_color = {0, 0, 255};
        p.curves[1].line = 0x11;
        p.curves[1].line_width = 2;
        p.curves[1].line_color = {255, 0, 0};
        p.vline_count = 1;
        p.vlines[0].flags = 0;
        // Both ends of the vertical line share x = 0.45, and both ends of the horizontal one share
        // y = -0.7.
        p.vlines[0].ends = {0.45, 0, 0.45, 0};
        p.hline_count = 1;
        p.hlines[0].flags = 0;
        p.hlines[0].ends = {0, -0.7, 0, -0.7};

        // Four of each annotation kind, placed at x = 0.2, 0.35, 0.5 and 0.65 in separate bands of
        // height.
        p.text_count = p.line_count = p.rect_count = p.ellipse_count = 4;
        for (int i = 0; i < 4; ++i) {
            const double x = 0.2 + 0.15 * i;
            ml_u16_copy(p.texts[i].text, PL_TEXT_LEN, u"IS1 = 3.0x10^-7 A\nn1 = 1.50");
            p.texts[i].box = {x, 0.2, x + 0.1, 0.25};
            // Only the first text sets report_frame, and only the fourth takes a different
            // orientation. The line arrows and rectangle styles alternate between even and odd i.
            p.texts[i].report_frame = i == 0 ? 1 : 0;
            p.texts[i].font.orientation = i == 3 ? 9 : 0;
            p.lines[i].ends = {x, 0.4, x + 0.1, 0.45};
            p.lines[i].arrows = static_cast<uint8_t>(0x20 | (i % 2 + 1));
            p.lines[i].width = 2;
            p.rects[i].box = {x, 0.5, x + 0.08, 0.58};
            p.rects[i].style = static_cast<uint8_t>(0x10 | (i % 2));
            p.ellipses[i].box = {x, 0.62, x + 0.08, 0.7};
            p.ellipses[i].style = 0x31;
        }
    }
    // Releases the graph's runtime state while the columns it points to still exist.
    ~Scene() { pl_clear_runtime(&graph); }
};

// The argument is the decimation limit. Each iteration refills the image white and uses a fresh
// painter, so every pass draws the same scene from the same start.
void DrawGraphImage(benchmark::State& state) {
    ensureApplication();
    Scene scene(static_cast<int>(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        const GraphDrawing drawing = drawGraph(scene.graph, painter, kWidth, kHeight);
        // Ends painting before the image bits are read.
        painter.end();
        if (!drawing.complete) state.SkipWithError("the graph was not drawn whole");
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(DrawGraphImage)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);

// A surface that counts drawing calls and answers fixed metrics.
class CountingSurface : public pl_surface {
public:
    int device_width() const override { return kWidth; }
    int device_height() const override { return kHeight; }
    int pixels_per_inch_x() const override { return 96; }
    int pixels_per_inch_y() const override { return 96; }
    int screen_pixels_per_inch_y() const override { return 96; }
    // Font objects only carry the request; no real font is loaded.
    pl_font_ref create_font(const pl_font_request& r) override {
        return std::make_shared<pl_font_object>(r);
    }
    bool select_pen(const pl_pen&) override { return ++calls, true; }
    bool select_brush(const pl_brush&) override { return ++calls, true; }
    bool select_font(const pl_font_object& f) override {
        // Records the absolute requested height, which is what text_extent and char_width scale
        // from.
        height = std::abs(f.request().height);
        return ++calls, true;
    }
    void set_text_color(pl_color) override { ++calls; }
    void move_to(int, int) override { ++calls; }
    void line_to(int, int) override { ++calls; }
    void polygon(const pl_ipoint*, int) override { ++calls; }
    void rectangle(int, int, int, int) override { ++calls; }
    void ellipse(int, int, int, int) override { ++calls; }
    void fill_rect(int, int, int, int, pl_color) override { ++calls; }
    void draw_text_in_box(std::u16string_view, int, int, int, int, unsigned) override { ++calls; }
    void draw_text_at(int, int, std::u16string_view) override { ++calls; }
    // Every character is taken as half the font height wide. With height 13, a 10-character text
    // measures {60, 13}, since 13 / 2 is 6 in integers.
    pl_extent text_extent(std::u16string_view t) override {
        return {static_cast<int>(t.size()) * height / 2, height};
    }
    pl_char_width char_width(std::u16string_view) override { return {height / 2, 0}; }

    // Counts selections and drawing calls over all iterations; the counter below divides by the
    // iteration count.
    long calls = 0;
    int height = 13;
};

void DrawGraphLibplot(benchmark::State& state) {
    Scene scene(128);
    CountingSurface surface;
    scene.graph.run.surface = &surface;
    scene.graph.image.width_px = kWidth;
    scene.graph.image.height_px = kHeight;
    // Fonts are built once, before the timing loop, so only validation and drawing are measured.
    pl_build_fonts(&scene.graph);
    for (auto _ : state) {
        // Resets the invalid flag so a non-zero value afterwards comes from this pass.
        scene.graph.image.invalid = 0;
        if (pl_validate(&scene.graph, PL_VALIDATE_DRAW) == 0) pl_draw(&scene.graph);
        if (scene.graph.image.invalid != 0) state.SkipWithError("the graph was not drawn whole");
    }
    state.counters["calls"] = static_cast<double>(surface.calls) / state.iterations();
    // The surface is destroyed before scene, so the pointer is cleared to keep ~Scene from seeing
    // a dangling surface.
    scene.graph.run.surface = nullptr;
}
BENCHMARK(DrawGraphLibplot)->Unit(benchmark::kMicrosecond);

}  // namespace

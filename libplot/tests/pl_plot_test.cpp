// The plot record: stored image, defaults, copies, fonts, boxes, status.

#include "libplot/pl_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "libplot/pl_axis.h"
#include "libplot/tests/pl_test_support.h"

using pltest::Column;
using pltest::defaultGraph;
using pltest::FakeSurface;

namespace {

// The expected stored image, written at raw offsets independently of the
// record's declaration.
class Image {
public:
    // Starts as PL_PLOT_SIZE zero bytes, so every offset no helper writes stays zero. That zero
    // fill also ends each u16 text written below, since text() copies no terminator of its own.
    Image() : bytes(PL_PLOT_SIZE, 0) {}
    // bytes.at throws on an offset past the image, so a wrong offset fails loudly instead of
    // writing outside the buffer.
    void u8(size_t off, uint8_t v) { bytes.at(off) = v; }
    void rgb(size_t off, uint8_t r, uint8_t g, uint8_t b) {
        u8(off, r);
        u8(off + 1, g);
        u8(off + 2, b);
    }
    // Integers and doubles are copied in host byte order with memcpy, the same layout the record
    // holds in memory.
    void i32(size_t off, int32_t v) { put(off, &v, 4); }
    void f64(size_t off, double v) { put(off, &v, 8); }
    // Four consecutive doubles 8 bytes apart, so a box takes 32 bytes: box(24, ...) fills offsets
    // 24 through 55.
    void box(size_t off, double x0, double y0, double x1, double y1) {
        f64(off, x0);
        f64(off + 8, y0);
        f64(off + 16, x1);
        f64(off + 24, y1);
    }
    // Copies only the code units of s, 2 bytes each, so "Tahoma" fills off to off+11 and the
    // terminator is the zero that is already there.
    void text(size_t off, const std::u16string& s) { put(off, s.data(), s.size() * 2); }
    // A pl_font at `off`: Tahoma, colour, size; horizontal and plain.
    void font(size_t off, int size, uint8_t r, uint8_t g, uint8_t b) {
        text(off, u"Tahoma");
        // The colour's three bytes sit right after the 64-byte face region, and the 32-bit size
        // follows at off+68; everything else in the font stays zero.
        rgb(off + 64, r, g, b);
        i32(off + 68, size);
    }
    std::vector<uint8_t> bytes;

private:
    // A fatal ASSERT inside a void helper returns only from put. The test is marked failed, the
    // bytes stay unwritten and the caller carries on.
    void put(size_t off, const void* p, size_t n) {
        ASSERT_LE(off + n, bytes.size());
        std::memcpy(bytes.data() + off, p, n);
    }
};

// Writes every nonzero byte a freshly defaulted record must hold. Both defaults tests compare
// whole records against this image, so any field left out here must default to zero.
Image expectedDefaults() {
    Image e;
    e.u8(0, 16);
    e.rgb(12, 255, 255, 255);
    e.rgb(15, 255, 255, 255);
    // The second box spans 0.14 to 0.86 on both axes; the sixteen 752-byte blocks below divide the
    // same 0.14 to 0.86 range into their boxes.
    e.box(24, 0, 0, 1, 1);
    e.box(56, 0.14, 0.14, 0.86, 0.86);
    e.box(88, 0.14, 0.01, 0.86, 0.04);
    e.font(120 + 560, 8, 0, 0, 0);

    // Row 2 equals the title box that pl_axis_set_defaults restores on PL_AXIS_TOP. Row 0 equals
    // the box pl_copy_format leaves on PL_AXIS_BOTTOM.
    const double titleBoxes[4][4] = {{0.49, 0.94, 0.51, 0.98},
                                     {0.01, 0.49, 0.05, 0.51},
                                     {0.49, 0.02, 0.51, 0.06},
                                     {0.95, 0.49, 0.99, 0.51}};
    for (int k = 0; k < 4; ++k) {
        // Blocks start at 776 and are 944 bytes apart: block 3 begins at 3608 and the four blocks
        // end at 4552.
        const size_t a = 776 + 944 * static_cast<size_t>(k);
        // Blocks 0 and 1 get black fonts; blocks 2 and 3 get 80,140,200, the label-font colour the
        // axis-defaults test expects after resetting PL_AXIS_TOP.
        const uint8_t c[3] = {static_cast<uint8_t>(k < 2 ? 0 : 80),
                              static_cast<uint8_t>(k < 2 ? 0 : 140),
                              static_cast<uint8_t>(k < 2 ? 0 : 200)};
        e.f64(a + 16, 1);
        e.font(a + 592, 10, c[0], c[1], c[2]);
        e.text(a + 680, u"%.3f");
        e.u8(a + 745, 1);
        e.rgb(a + 746, 203, 203, 190);
        e.u8(a + 761, 5);
        e.rgb(a + 762, 203, 203, 190);
        e.u8(a + 765, 1);
        e.u8(a + 767, 5);
        e.rgb(a + 768, 203, 203, 190);
        e.u8(a + 771, 1);
        e.u8(a + 772, 1);
        e.u8(a + 773, 1);
        e.u8(a + 774, 8);
        e.rgb(a + 775, 203, 203, 203);
        e.u8(a + 778, 1);
        e.u8(a + 779, 1);
        e.u8(a + 780, 4);
        e.rgb(a + 781, 203, 203, 203);
        // A second font in each block, 8 point in the block's colour, while the one at +592 is 10
        // point.
        e.font(a + 784, 8, c[0], c[1], c[2]);
        e.box(a + 904, titleBoxes[k][0], titleBoxes[k][1], titleBoxes[k][2], titleBoxes[k][3]);
        e.u8(a + 936, 1);
        e.u8(a + 938, 1);
        e.u8(a + 940, 1);
        e.u8(a + 941, 1);
    }

    // y0 carries each box's upper edge into the next block's lower edge, so the sixteen boxes
    // stack without gaps.
    double y0 = 0.14;
    for (int k = 0; k < 16; ++k) {
        // Sixteen blocks 752 bytes apart from 5584, ending at 17616.
        const size_t c = 5584 + 752 * static_cast<size_t>(k);
        e.font(c + 600, 8, 0, 0, 0);
        // Each box is a sixteenth of 0.72, that is 0.045, tall. Block 0 spans 0.14 to 0.185, block
        // 1 spans 0.185 to 0.23, and block 15 ends at 0.86 up to rounding.
        const double y1 = y0 + (0.86 - 0.14) * 0.0625;
        // Horizontally every box runs from 0.16 to 0.26.
        e.box(c + 688, 0.14 + 0.02, y0, 0.14 + 0.12, y1);
        y0 = y1;
        e.u8(c + 720, 0x11);
        e.u8(c + 721, 1);
        e.u8(c + 726, 1);
        e.u8(c + 731, 1);
        e.u8(c + 736, 3);
        e.u8(c + 741, 1);
        e.u8(c + 746, 1);
        e.u8(c + 750, 1);
    }
    for (int k = 0; k < 16; ++k) {
        // Two parallel arrays of sixteen 64-byte entries, at 17624 and 18648, receive identical
        // defaults.
        for (size_t base : {size_t{17624}, size_t{18648}}) {
            const size_t r = base + 64 * static_cast<size_t>(k);
            e.rgb(r + 40, 0, 64, 64);
            e.u8(r + 43, 0x02);
            e.i32(r + 44, 1);
        }
        // Entries of 648 bytes from 19680, each with a 10-point black font at +560.
        e.font(19680 + 648 * static_cast<size_t>(k) + 560, 10, 0, 0, 0);
        e.i32(30056 + 64 * static_cast<size_t>(k) + 44, 1);
        // Two arrays of 56-byte entries, each with white at +43 and the integer 1 at +48.
        for (size_t base : {size_t{31088}, size_t{31992}}) {
            const size_t s = base + 56 * static_cast<size_t>(k);
            e.rgb(s + 43, 255, 255, 255);
            e.i32(s + 48, 1);
        }
    }
    // A single field beyond all of the arrays above.
    e.i32(35604, 128);
    return e;
}

// First offset at which two images differ (-1 when equal).
long firstDifference(const uint8_t* a, const uint8_t* b) {
    // Reads exactly PL_PLOT_SIZE bytes from each pointer, so both buffers must be at least that
    // long.
    for (long i = 0; i < PL_PLOT_SIZE; ++i) {
        if (a[i] != b[i]) return i;
    }
    return -1;
}

// pl_field_text stops at a terminator or at capacity, whichever comes first;
// MessageIsCutToItsField shows an unterminated field read in full.
std::u16string u16(const char16_t* field, int capacity) {
    return pl_field_text(field, capacity);
}

// A graph with a surface, two curves and a few annotations, as a document has.
struct Document {
    // Members are destroyed in reverse order, so g goes first and the fonts it releases are
    // counted on a surface that still exists.
    FakeSurface surface;  // outlives the graph's font objects
    std::unique_ptr<pl_graph> g = defaultGraph();
    Column x{1, ML_ROLE_X, {0.0, 0.1, 0.2, 0.3}};
    Column y{2, ML_ROLE_Y, {1.0, 2.0, 3.0, 4.0}, {}, u"I (A)"};
    Column fx{3, ML_ROLE_X, {0.0, 0.1, 0.2, 0.3}};
    Column fy{4, ML_ROLE_Y, {1.1, 2.1, 3.1, 4.1}, {}, u"Fit"};
    // The surface is attached before pl_build_fonts because nothing is built without one, as
    // FontObjectsAreDeletedExactlyOnce shows.
    Document() {
        g->run.window = &surface;
        g->run.surface = &surface;
        pl_build_fonts(g.get());
        pl_curve_add(g.get(), &x.v, &y.v);
        pl_curve_add(g.get(), &fx.v, &fy.v);
        plot_t& p = g->image;
        // Nonzero line and symbol values on the second curve, which the copy and reload tests
        // check are preserved.
        p.curves[1].line = 0x21;
        p.curves[1].symbol = 0x31;
        p.axes[PL_AXIS_LEFT].min = -2;
        p.axes[PL_AXIS_LEFT].max = 7;
        ml_u16_copy(p.title.text, PL_TEXT_LEN, u"Cell 33");
        // text_count is raised after pl_build_fonts has run, so text 0's font is built explicitly
        // at the end; the font-count test counts it as the one text.
        p.text_count = 1;
        ml_u16_copy(p.texts[0].text, PL_TEXT_LEN, u"Note");
        p.texts[0].box = {0.2, 0.3, 0.4, 0.35};
        pl_font_rebuild(g.get(), pl_font_kind::text, 0);
    }
};

TEST(PlotRecord, DefaultsMatchTheStoredImageByteForByte) {
    auto g = defaultGraph();
    const Image expected = expectedDefaults();
    // Reports the first mismatching offset, so a failure points at a single field.
    const long diff = firstDifference(pl_image_bytes(g->image), expected.bytes.data());
    EXPECT_EQ(diff, -1) << "first difference at offset " << diff;
    // The invalid mark and the drawing guard are also checked by name, so a failure says which
    // flag the defaults left set.
    EXPECT_EQ(g->image.invalid, 0);
    EXPECT_EQ(g->image.drawing_guard, 0);
}

TEST(PlotRecord, DefaultsZeroEverythingTheTableDoesNotName) {
    // A record full of junk gets exactly the same image.
    auto g = std::make_unique<pl_graph>();
    // 0xA5 in every byte, so any field pl_set_defaults fails to write shows up as a difference.
    std::memset(&g->image, 0xA5, sizeof g->image);
    // Cleared first because a record with a nonzero invalid mark is left untouched, as
    // RoutinesClearTheStatusMessageAndRespectTheInvalidMark shows. Without this, the reset would
    // do nothing.
    g->image.invalid = 0;
    pl_set_defaults(g.get());
    const Image expected = expectedDefaults();
    EXPECT_EQ(firstDifference(pl_image_bytes(g->image), expected.bytes.data()), -1);
}

TEST(PlotRecord, RuntimeStaysOutsideTheImage) {
    Document d;
    // With a surface, fonts and two curves in use, every 4-byte run-time slot
    // of the image is still zero.
    const plot_t& p = d.g->image;
    // These slots stay zero even while fonts and curves are live; the real pointers are held in
    // g->run, checked at the end.
    EXPECT_EQ(p.window_slot, 0u);
    EXPECT_EQ(p.surface_slot, 0u);
    EXPECT_EQ(p.title.font.object_slot, 0u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.curves[i].x_slot, 0u);
        EXPECT_EQ(p.curves[i].y_slot, 0u);
        EXPECT_EQ(p.curves[i].legend.font.object_slot, 0u);
    }
    EXPECT_EQ(d.g->run.curves[0].x, &d.x.v);
    EXPECT_NE(d.g->run.curves[0].legend_font, nullptr);
}

TEST(PlotRecord, SetDefaultsDropsRunTimeReferences) {
    Document d;
    // The Document built fonts, so objects are alive before the reset.
    ASSERT_GT(d.surface.alive, 0);
    pl_set_defaults(d.g.get());
    // Zero means the reset released every font object the graph held.
    EXPECT_EQ(d.surface.alive, 0);
    EXPECT_EQ(d.g->run.surface, nullptr);
    EXPECT_EQ(d.g->run.curves[0].x, nullptr);
    EXPECT_EQ(d.g->image.curve_count, 0);
}

TEST(PlotRecord, AxisDefaultsResetOneAxisAndRebuildItsFonts) {
    Document d;
    pl_axis& a = d.g->image.axes[PL_AXIS_TOP];
    a.min = 5;
    a.max = 9;
    a.scale = PL_SCALE_LOG;
    a.label_font.size = 20;
    // A weak_ptr does not keep the old object alive, so its expiry proves the reset destroyed the
    // font instead of reusing it.
    const std::weak_ptr<pl_font_object> before = d.g->run.tick_label_font[PL_AXIS_TOP];
    pl_axis_set_defaults(d.g.get(), PL_AXIS_TOP);
    EXPECT_EQ(a.min, 0);
    EXPECT_EQ(a.max, 1);
    EXPECT_EQ(a.scale, PL_SCALE_LINEAR);
    EXPECT_EQ(a.label_font.size, 8);
    EXPECT_EQ(a.label_font.color, (pl_rgb{80, 140, 200}));
    EXPECT_EQ(a.title_box, (pl_box{0.49, 0.02, 0.51, 0.06}));
    ASSERT_NE(d.g->run.tick_label_font[PL_AXIS_TOP], nullptr);
    EXPECT_TRUE(before.expired());
    // Matches the 8-point, 96-ppi request case: pl_mul_div(8, 96, 72) rounds 10.67 to 11, negated
    // to -11.
    EXPECT_EQ(d.g->run.tick_label_font[PL_AXIS_TOP]->request().height, -11);

    // Other axis numbers are ignored.
    const std::vector<uint8_t> image(pl_image_bytes(d.g->image),
                                     pl_image_bytes(d.g->image) + PL_PLOT_SIZE);
    // Neither out-of-range number changes a byte, as the comparison with the snapshot confirms.
    pl_axis_set_defaults(d.g.get(), 4);
    pl_axis_set_defaults(d.g.get(), -1);
    EXPECT_EQ(std::memcmp(image.data(), pl_image_bytes(d.g->image), PL_PLOT_SIZE), 0);
}

TEST(PlotRecord, CopyKeepsTheGraphButNoRunTimeReferences) {
    Document d;
    auto copy = std::make_unique<pl_graph>();
    pl_copy(copy.get(), d.g.get());
    const plot_t& c = copy->image;
    // The copy has no curves in use and every slot count is zero, yet it keeps the curves' column
    // ids and styles.
    EXPECT_EQ(c.curve_count, 0);
    EXPECT_EQ(c.active_curve, 0);
    EXPECT_EQ(c.invalid, 0);
    for (const pl_curve& slot : c.curves) EXPECT_EQ(slot.count, 0);
    EXPECT_EQ(c.curves[0].x_id, 1);
    EXPECT_EQ(c.curves[0].y_id, 2);
    EXPECT_EQ(c.curves[1].y_id, 4);
    EXPECT_EQ(c.curves[1].line, 0x21);
    EXPECT_EQ(c.axes[PL_AXIS_LEFT].max, 7);
    EXPECT_EQ(u16(c.title.text, PL_TEXT_LEN), u"Cell 33");
    EXPECT_EQ(u16(c.texts[0].text, PL_TEXT_LEN), u"Note");
    EXPECT_EQ(c.texts[0].box, d.g->image.texts[0].box);
    // The copy holds no surface, font or column pointer, so nothing in it refers into the source
    // graph.
    EXPECT_EQ(copy->run.surface, nullptr);
    EXPECT_EQ(copy->run.title_font, nullptr);
    EXPECT_EQ(copy->run.text_font[0], nullptr);
    for (const pl_curve_refs& r : copy->run.curves) {
        EXPECT_EQ(r.x, nullptr);
        EXPECT_EQ(r.y, nullptr);
        EXPECT_EQ(r.legend_font, nullptr);
    }
    // The source is untouched.
    EXPECT_EQ(d.g->image.curve_count, 2);
    EXPECT_EQ(d.g->run.curves[1].y, &d.fy.v);
}

TEST(PlotRecord, CopyThenResetGivesTheImageThatIsSavedAndReadBack) {
    Document d;
    // The mark is set on the source only; pl_copy still copies, and the copy comes out unmarked,
    // as checked below.
    d.g->image.invalid = 1;  // a graph that failed validation can still be saved
    // Puts a non-empty message into the source image, so the saved bytes carry one.
    pl_set_message(d.g->image, PL_MSG_NOTHING_TO_PLOT);
    auto copy = std::make_unique<pl_graph>();
    pl_copy(copy.get(), d.g.get());
    ASSERT_EQ(copy->image.invalid, 0);
    // PL_VALIDATE_RESET returns 0 when the record passes.
    ASSERT_EQ(pl_validate(copy.get(), PL_VALIDATE_RESET), 0);

    std::vector<uint8_t> file(pl_image_bytes(copy->image),
                              pl_image_bytes(copy->image) + PL_PLOT_SIZE);
    FakeSurface stale;
    auto read = std::make_unique<pl_graph>();
    // A stale pointer standing for run-time state left over from before the read.
    read->run.surface = &stale;  // whatever the record held before reading
    std::memcpy(pl_image_bytes(read->image), file.data(), file.size());
    // Needed after a raw byte read, because run-time references are not part of the image. It
    // drops the stale surface, and the final memcmp shows neither this call nor validation changes
    // the read bytes, so a copied-and-reset image survives a save and reload unchanged.
    pl_clear_runtime(read.get());
    ASSERT_EQ(pl_validate(read.get(), PL_VALIDATE_RESET), 0);
    EXPECT_EQ(read->run.surface, nullptr);
    EXPECT_EQ(read->image.curve_count, 0);
    EXPECT_EQ(read->image.curves[1].line, 0x21);
    EXPECT_EQ(read->image.axes[PL_AXIS_LEFT].min, -2);
    EXPECT_EQ(u16(read->image.title.text, PL_TEXT_LEN), u"Cell 33");
    // What was written is what was read.
    EXPECT_EQ(std::memcmp(file.data(), pl_image_bytes(read->image), PL_PLOT_SIZE), 0);
}

TEST(PlotRecord, CopyIntoAMarkedRecordDoesNothing) {
    Document d;
    auto copy = std::make_unique<pl_graph>();
    // A marked destination makes pl_copy skip entirely; 77 would be overwritten if it copied.
    copy->image.invalid = 1;
    copy->image.max_points = 77;
    pl_copy(copy.get(), d.g.get());
    EXPECT_EQ(copy->image.max_points, 77);
    EXPECT_EQ(copy->image.invalid, 1);
}

TEST(PlotRecord, CopyFormatCopiesAppearanceOnly) {
    Document src;
    plot_t& s = src.g->image;
    s.frame_color = {1, 2, 3};
    s.show_title = 1;
    s.title.font.size = 14;
    s.axes[PL_AXIS_BOTTOM].scale = PL_SCALE_LOG;
    s.axes[PL_AXIS_BOTTOM].major_divisions = 3;
    s.axes[PL_AXIS_BOTTOM].min = 1e-3;
    s.axes[PL_AXIS_BOTTOM].major_step = 0.5;
    s.axes[PL_AXIS_BOTTOM].title_box = {0.3, 0.9, 0.4, 0.95};
    ml_u16_copy(s.axes[PL_AXIS_BOTTOM].format, PL_FORMAT_LEN, u"%.2e");
    ml_u16_copy(s.axes[PL_AXIS_BOTTOM].title.text, PL_TEXT_LEN, u"V (V)");
    s.curves[0].line = 0x00;  // no line: the legend takes the symbol colour
    s.curves[0].symbol = 0x20;
    s.curves[0].symbol_color = {9, 8, 7};
    s.curves[1].line_color = {200, 0, 0};
    s.texts[3].font.size = 22;
    s.texts[3].report_mark = 1;
    ml_u16_copy(s.texts[3].text, PL_TEXT_LEN, u"not copied");
    s.lines[2].arrows = 0x31;
    s.lines[2].ends = {0.1, 0.1, 0.2, 0.2};
    s.rects[5].fill_color = {4, 5, 6};
    s.ellipses[6].width = 3;
    s.hlines[7].color = {7, 7, 7};
    s.hlines[7].ends = {1, 2, 3, 4};
    s.area = {0.2, 0.2, 0.8, 0.8};

    Document dst;
    // Four texts in use on the destination, so text 3 exists and gets its font rebuilt from the
    // copied fields.
    dst.g->image.text_count = 4;
    // Counts font requests before the copy, to prove new ones were made.
    const int fontsBefore = static_cast<int>(dst.surface.requests.size());
    pl_copy_format(dst.g.get(), src.g.get());
    const plot_t& d = dst.g->image;
    EXPECT_EQ(d.invalid, 0);
    EXPECT_EQ(d.frame_color, (pl_rgb{1, 2, 3}));
    EXPECT_EQ(d.show_title, 1);
    EXPECT_EQ(d.title.font.size, 14);
    EXPECT_EQ(d.axes[PL_AXIS_BOTTOM].scale, PL_SCALE_LOG);
    EXPECT_EQ(d.axes[PL_AXIS_BOTTOM].major_divisions, 3);
    EXPECT_EQ(u16(d.axes[PL_AXIS_BOTTOM].format, PL_FORMAT_LEN), u"%.2e");
    EXPECT_EQ(d.curves[0].symbol, 0x20);
    EXPECT_EQ(d.curves[0].legend.font.color, (pl_rgb{9, 8, 7}));
    EXPECT_EQ(d.curves[1].legend.font.color, (pl_rgb{200, 0, 0}));
    EXPECT_EQ(d.texts[3].font.size, 22);
    EXPECT_EQ(d.texts[3].report_mark, 1);
    EXPECT_EQ(d.lines[2].arrows, 0x31);
    EXPECT_EQ(d.rects[5].fill_color, (pl_rgb{4, 5, 6}));
    EXPECT_EQ(d.ellipses[6].width, 3);
    EXPECT_EQ(d.hlines[7].color, (pl_rgb{7, 7, 7}));
    EXPECT_EQ(d.area, (pl_box{0.2, 0.2, 0.8, 0.8}));
    // Not copied: ranges, preferred step, title boxes, texts, positions, counts.
    EXPECT_EQ(d.axes[PL_AXIS_BOTTOM].min, 0);
    // major_step is not copied and keeps its default of zero.
    EXPECT_EQ(d.axes[PL_AXIS_BOTTOM].major_step, 0);
    EXPECT_EQ(d.axes[PL_AXIS_BOTTOM].title_box, (pl_box{0.49, 0.94, 0.51, 0.98}));
    EXPECT_EQ(u16(d.axes[PL_AXIS_BOTTOM].title.text, PL_TEXT_LEN), u"");
    EXPECT_EQ(u16(d.texts[3].text, PL_TEXT_LEN), u"");
    EXPECT_EQ(d.lines[2].ends, (pl_box{0, 0, 0, 0}));
    EXPECT_EQ(d.hlines[7].ends, (pl_box{0, 0, 0, 0}));
    EXPECT_EQ(d.curve_count, 2);
    EXPECT_EQ(dst.g->run.curves[0].x, &dst.x.v);
    // Font objects rebuilt from the copied fields: title 14 pt, text 3 at 22 pt.
    ASSERT_GT(static_cast<int>(dst.surface.requests.size()), fontsBefore);
    // 14 points at 96 ppi is 18.67, which rounds to 19. Text 3 at 22 points is 29.33, which rounds
    // to 29.
    EXPECT_EQ(dst.g->run.title_font->request().height, -19);
    ASSERT_NE(dst.g->run.text_font[3], nullptr);
    EXPECT_EQ(dst.g->run.text_font[3]->request().height, -29);
}

TEST(PlotRecord, MissingRecordFailsTheStatus) {
    Document d;
    // Each entry pairs a trace name with a call that takes the status pointer; every call passes a
    // null graph or a null source.
    const std::vector<std::pair<const char*, std::function<void(ml_status*)>>> calls = {
        {"pl_set_defaults", [](ml_status* st) { pl_set_defaults(nullptr, st); }},
        {"pl_axis_set_defaults", [](ml_status* st) { pl_axis_set_defaults(nullptr, 0, st); }},
        {"pl_curve_reset", [](ml_status* st) { pl_curve_reset(nullptr, 0, true, st); }},
        {"pl_curve_add", [&](ml_status* st) { pl_curve_add(nullptr, &d.x.v, &d.y.v, st); }},
        {"pl_curve_remove", [](ml_status* st) { pl_curve_remove(nullptr, 0, st); }},
        {"pl_curve_remove_column", [](ml_status* st) { pl_curve_remove_column(nullptr, 2, st); }},
        {"pl_curve_move", [](ml_status* st) { pl_curve_move(nullptr, 0, 1, st); }},
        {"pl_validate", [](ml_status* st) { EXPECT_NE(pl_validate(nullptr, 0, st), 0); }},
        {"pl_copy to nothing", [&](ml_status* st) { pl_copy(nullptr, d.g.get(), st); }},
        {"pl_copy from nothing", [&](ml_status* st) { pl_copy(d.g.get(), nullptr, st); }},
        {"pl_copy_format to nothing",
         [&](ml_status* st) { pl_copy_format(nullptr, d.g.get(), st); }},
        {"pl_copy_format from nothing",
         [&](ml_status* st) { pl_copy_format(d.g.get(), nullptr, st); }},
        {"pl_auto_scale", [](ml_status* st) { pl_auto_scale(nullptr, st); }},
        {"pl_zoom_out",
         [](ml_status* st) {
             // Zooming on a null graph with unit ranges must fail the same way.
             pl_zoom_out(nullptr, {0, 1}, {0, 1}, st);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        ml_status st;
        ml_status_init(st);
        // Each routine must set code 1 and the message "Invalid plot."
        call(&st);
        EXPECT_EQ(st.code, 1);
        EXPECT_EQ(ml_status_message(st), u"Invalid plot.");
        call(nullptr);  // without a status nothing is reported, nothing breaks
    }
    // The count is unchanged, so the copies from a null source left d alone.
    EXPECT_EQ(d.g->image.curve_count, 2);
}

TEST(PlotRecord, RoutinesClearTheStatusMessageAndRespectTheInvalidMark) {
    Document d;
    ml_status st;
    ml_status_init(st);
    // A stale message, to prove the routines clear it.
    ml_status_set_message(st, u"old");
    d.g->image.invalid = 1;
    const std::vector<uint8_t> before(pl_image_bytes(d.g->image),
                                      pl_image_bytes(d.g->image) + PL_PLOT_SIZE);
    // The record is marked, but the status is still cleared to an empty message and code 0; the
    // memcmp below shows the image did not change.
    pl_set_defaults(d.g.get(), &st);
    EXPECT_EQ(ml_status_message(st), u"");
    EXPECT_EQ(st.code, 0);
    pl_curve_remove(d.g.get(), 0, &st);
    pl_curve_move(d.g.get(), 0, 1, &st);
    pl_curve_reset(d.g.get(), 0, true, &st);
    pl_axis_set_defaults(d.g.get(), 0, &st);
    pl_auto_scale(d.g.get(), &st);
    pl_zoom_out(d.g.get(), {0, 1}, {0, 1}, &st);
    // On the marked record, pl_curve_add reports -1 and pl_validate reports 1. None of the calls
    // alters the image or drops the run-time column reference.
    EXPECT_EQ(pl_curve_add(d.g.get(), &d.x.v, &d.y.v, &st), -1);
    EXPECT_EQ(pl_validate(d.g.get(), PL_VALIDATE_RESET, &st), 1);
    EXPECT_EQ(std::memcmp(before.data(), pl_image_bytes(d.g->image), PL_PLOT_SIZE), 0);
    EXPECT_EQ(d.g->run.curves[0].x, &d.x.v);
}

TEST(PlotRecord, FontObjectsAreDeletedExactlyOnce) {
    FakeSurface surface;
    {
        Document d;
        // Moves the graph to the outer surface, so the counts can be checked after the Document is
        // gone; the rebuild places every font there.
        d.g->run.surface = &surface;
        pl_build_fonts(d.g.get());
        EXPECT_EQ(surface.alive, 1 + 8 + 2 + 1);  // title, axes, two legends, one text
        pl_build_fonts(d.g.get());                // rebuilding replaces, never leaks
        EXPECT_EQ(surface.alive, 12);
        // Removing curve 0 releases its legend font, leaving 11.
        pl_curve_remove(d.g.get(), 0);
        EXPECT_EQ(surface.alive, 11);
        // A legend without a font borrows the title's: one object, two holders.
        d.g->run.curves[0].legend_font.reset();
        // The curve now in slot 0 held a font, so dropping it leaves 10.
        EXPECT_EQ(surface.alive, 10);
        // DRAW validation fills the empty legend by sharing the title's object, so no new object
        // is created and the count stays 10.
        ASSERT_EQ(pl_validate(d.g.get(), PL_VALIDATE_DRAW), 0);
        EXPECT_EQ(d.g->run.curves[0].legend_font, d.g->run.title_font);
        EXPECT_EQ(surface.alive, 10);
        // Clearing run-time state releases every object, including the shared one exactly once.
        pl_clear_runtime(d.g.get());
        EXPECT_EQ(surface.alive, 0);
        // The surface reference went with the clear, so nothing is built and the title font stays
        // null.
        pl_build_fonts(d.g.get());  // no surface any more: nothing is built
        EXPECT_EQ(d.g->run.title_font, nullptr);
        d.g->run.surface = &surface;
        // These fonts are left for the graph's destructor to release when d goes out of scope.
        pl_build_fonts(d.g.get());
    }
    EXPECT_EQ(surface.alive, 0);  // the graph released everything it held
}

TEST(PlotRecord, FontRequestFollowsTheFields) {
    struct Case {
        int size, style, ppi;
        int32_t height, weight;
        bool italic, underline;
    } cases[] = {
        {8, 0x00, 96, -11, 400, false, false},   // 10.67 rounds to 11
        {10, 0x10, 96, -13, 700, false, false},  // bold
        {9, 0x01, 96, -12, 400, true, false},    // 12 exactly; italic
        {12, 0x12, 120, -20, 700, false, true},  // bold, underline
        {3, 0x20, 96, -4, 400, false, false},    // upper bits other than 0x10: not bold
        {-8, 0x03, 96, 11, 400, true, true},     // a negative size from a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Zero-initialised, so the face copied next is terminated and every field not set here is
        // zero.
        pl_font f{};
        ml_u16_copy(f.face, PL_FACE_LEN, u"Arial");
        f.size = c.size;
        f.style = static_cast<uint8_t>(c.style);
        // A nonzero orientation that the request must ignore: escapement stays 0.
        f.orientation = 9;
        // The height is the negated pl_mul_div(size, ppi, 72). For 12 points at 120 ppi, 1440/72 =
        // 20 gives -20; a size of -8 gives -11, negated to 11. In these cases style 0x10 gives
        // weight 700, otherwise 400; 0x01 gives italic and 0x02 gives underline.
        const pl_font_request r = pl_font_request_from(f, c.ppi);
        EXPECT_EQ(r.face, u"Arial");
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.weight, c.weight);
        EXPECT_EQ(r.italic, c.italic);
        EXPECT_EQ(r.underline, c.underline);
        EXPECT_EQ(r.escapement, 0);  // rotated variants are derived when drawing
    }
    // A face without a terminator is read up to its capacity.
    pl_font f{};
    // Every code unit is filled, leaving no terminator anywhere in the face.
    for (char16_t& ch : f.face) ch = u'x';
    f.size = 8;
    // Exactly 32 units come back, the face field's full capacity.
    EXPECT_EQ(pl_font_request_from(f, 96).face, std::u16string(32, u'x'));
    EXPECT_EQ(pl_escapement(0), 0);
    EXPECT_EQ(pl_escapement(9), 900);
    EXPECT_EQ(pl_escapement(39), 2700);
}

TEST(PlotRecord, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        int32_t a, b, c, expected;
    } cases[] = {
        {8, 96, 72, 11},
        {-8, 96, 72, -11},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {3, 1, -2, -2},
        {-3, 1, -2, 2},
        {7, 0, 5, 0},
        {5, 5, 0, -1},
        {std::numeric_limits<int32_t>::max(), 2, 1, -1},
        {1 << 20, 1 << 10, 1 << 10, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
        // Halves round away from zero: 1*1/2 = 0.5 gives 1 and 3*1/-2 = -1.5 gives -2. A zero
        // divisor and a result too large for int32 (INT32_MAX*2) both give -1. 2^20*2^10/2^10
        // returns 2^20 exactly.
        EXPECT_EQ(pl_mul_div(c.a, c.b, c.c), c.expected);
    }
}

TEST(PlotRecord, FontsThatCannotBeBuiltStayEmpty) {
    Document d;
    // The surface refuses to create any font from here on.
    d.surface.fail_fonts = true;
    pl_build_fonts(d.g.get());
    EXPECT_EQ(d.g->run.title_font, nullptr);
    // Failed builds leave no object alive.
    EXPECT_EQ(d.surface.alive, 0);
    // DRAW validation then fails with 1 and stores "Invalid font." in the image's message.
    EXPECT_EQ(pl_validate(d.g.get(), PL_VALIDATE_DRAW), 1);
    EXPECT_EQ(pl_message(d.g->image), u"Invalid font.");
}

TEST(PlotRecord, BoxNormalisation) {
    struct Case {
        const char* what;
        pl_box in, out;
    } cases[] = {
        {"inside stays", {0.2, 0.3, 0.6, 0.7}, {0.2, 0.3, 0.6, 0.7}},
        {"inside inverted stays", {0.6, 0.7, 0.2, 0.3}, {0.6, 0.7, 0.2, 0.3}},
        {"inside empty stays", {0.5, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}},
        {"left of the frame", {-0.2, 0.4, 0.1, 0.5}, {0, 0.4, 0.3, 0.5}},
        {"right of the frame", {1.2, 0.4, 1.1, 0.5}, {0.95, 0.4, 1, 0.5}},
        {"end beyond the right", {0.8, 0.4, 1.1, 0.5}, {0.7, 0.4, 1, 0.5}},
        {"end before the left", {0.3, 0.4, -0.1, 0.5}, {0, 0.4, 0.05, 0.5}},
        {"above the frame", {0.1, -0.5, 0.2, -0.3}, {0.1, 0, 0.2, 0.2}},
        {"too wide", {-0.5, 0.1, 1.5, 0.2}, {0, 0.1, 0.05, 0.2}},
        {"NaN start", {NAN, 0.1, 0.3, 0.2}, {0, 0.1, 0.05, 0.2}},
        {"NaN end", {0.1, 0.1, NAN, 0.2}, {0, 0.1, 0.05, 0.2}},
        {"infinite", {0.1, -INFINITY, 0.3, 0.2}, {0.1, 0, 0.3, 0.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pl_box b = c.in;
        // Normalises in place. In these cases a box inside [0,1] is kept, even when inverted or
        // empty. A forward span that leaves the frame is shifted back with its length kept:
        // -0.2..0.1 becomes 0..0.3 and 0.8..1.1 becomes 0.7..1. Inverted leaving spans, spans
        // longer than 1, and NaN or infinite ends become a 0.05 span: 0.95..1 for the one right of
        // the frame, and from 0 otherwise. Each axis is handled separately.
        pl_normalize_box(b);
        // A tolerance absorbs floating-point results such as 0.7 from a shifted 0.8.
        EXPECT_NEAR(b.x0, c.out.x0, 1e-12);
        EXPECT_NEAR(b.y0, c.out.y0, 1e-12);
        EXPECT_NEAR(b.x1, c.out.x1, 1e-12);
        EXPECT_NEAR(b.y1, c.out.y1, 1e-12);
    }
}

TEST(PlotRecord, MessageIsCutToItsField) {
    plot_t p{};
    // 400 units are cut to 255, leaving room for a terminator in the 256-unit field.
    pl_set_message(p, std::u16string(400, u'm'));
    EXPECT_EQ(pl_message(p), std::u16string(255, u'm'));
    for (char16_t& ch : p.message) ch = u'z';  // no terminator, as a file may hold
    // Without a terminator, all 256 units are read and nothing beyond them.
    EXPECT_EQ(pl_message(p), std::u16string(256, u'z'));
}

// A record read from a file can hold any bytes. Whatever they are, reading,
// resetting, adding curves, validating, scaling, copying and labelling stay
// inside the record (ASan watches) and leave the counts usable.
TEST(PlotRecord, RecordsOfAnyBytesAreHandledSafely) {
    // A fixed seed, so the same random images recur on every run.
    std::mt19937 rng(20240611);
    std::vector<std::vector<uint8_t>> images;
    // Four uniform fills plus twelve random images give sixteen records.
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}, uint8_t{0x80}}) {
        images.emplace_back(PL_PLOT_SIZE, fill);
    }
    for (int k = 0; k < 12; ++k) {
        std::vector<uint8_t> bytes(PL_PLOT_SIZE);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
        images.push_back(std::move(bytes));
    }
    Column x(1, ML_ROLE_X, pltest::ramp(50, 0, 0.1));
    Column y(2, ML_ROLE_Y, pltest::ramp(50, -1, 0.5));
    FakeSurface surface;
    int n = 0;
    for (const auto& bytes : images) {
        SCOPED_TRACE(n++);
        auto g = std::make_unique<pl_graph>();
        std::memcpy(pl_image_bytes(g->image), bytes.data(), PL_PLOT_SIZE);
        // Resets run-time state as after a file read, the same sequence the reload test uses.
        pl_clear_runtime(g.get());
        // The raw bytes may have set the invalid mark; it is cleared so validation acts instead of
        // skipping.
        g->image.invalid = 0;
        // The reset must bring every count into 0..16, keep the message and title below 256 units,
        // and put max_points in 32..1024.
        pl_validate(g.get(), PL_VALIDATE_RESET);
        const plot_t& p = g->image;
        for (int32_t count : {p.vline_count, p.hline_count, p.text_count, p.line_count,
                              p.rect_count, p.ellipse_count, p.curve_count}) {
            EXPECT_GE(count, 0);
            EXPECT_LE(count, 16);
        }
        EXPECT_LT(pl_message(p).size(), 256u);
        EXPECT_LT(pl_field_text(p.title.text, PL_TEXT_LEN).size(), 256u);
        EXPECT_GE(p.max_points, 32);
        EXPECT_LE(p.max_points, 1024);

        // The mark is cleared before each step, because any routine may set it and a marked record
        // makes the following routines skip.
        g->image.invalid = 0;
        g->run.surface = &surface;
        pl_build_fonts(g.get());
        pl_curve_add(g.get(), &x.v, &y.v);
        g->image.invalid = 0;
        pl_auto_scale(g.get());
        g->image.invalid = 0;
        pl_zoom_out(g.get(), {0, 1}, {0, 1});
        g->image.invalid = 0;
        pl_validate(g.get(), PL_VALIDATE_DRAW);
        // The labels are not inspected; only staying within memory bounds is checked here.
        for (const pl_axis& a : g->image.axes) pl_axis_tick_labels(a);

        auto copy = std::make_unique<pl_graph>();
        pl_copy(copy.get(), g.get());
        g->image.invalid = 0;
        pl_copy_format(g.get(), copy.get());
        g->image.invalid = 0;
        pl_curve_remove(g.get(), 0);
        // Removing a curve after all these steps leaves the mark clear.
        EXPECT_EQ(g->image.invalid, 0);
    }
    // Each graph, destroyed at the end of its iteration, released every font it had built on the
    // shared surface.
    EXPECT_EQ(surface.alive, 0);
}

}  // namespace

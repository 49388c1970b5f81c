// The settings files "options.par" and "plotdef.par".
#include "core/settings_files.h"

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Converts a filesystem path to the QString that the settings functions take as their folder
// argument.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Overwrites sizeof(T) bytes at offset with the value's in-memory bytes, so a test can patch one
// field of a stored block; the caller keeps offset plus sizeof(T) within the string.
template <typename T>
void put(std::string& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Reads sizeof(T) bytes at offset back as a T. Going through memcpy lets the offsets be unaligned,
// and the value starts zeroed.
template <typename T>
T get(const std::string& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The bytes of "options.par" with every default.
std::string defaultOptionsBytes() {
    app_options_t options;
    appOptionsSetDefaults(options);
    // The first APP_OPTIONS_SIZE bytes of the struct's memory are taken as the file image, so the
    // table-driven tests below can patch fields by byte offset and write the result as
    // options.par.
    return std::string(reinterpret_cast<const char*>(&options), APP_OPTIONS_SIZE);
}

// Each test gets a fresh temporary folder, a status reset in SetUp and a zeroed options block, so
// nothing carries over between tests.
struct SettingsTest : ::testing::Test {
    jmtest::TempDir dir;
    ml_status status{};
    app_options_t options{};
    void SetUp() override { ml_status_init(status); }
    QString folder() const { return qpath(dir.path()); }
    void writeOptions(const std::string& bytes) {
        jmtest::writeFile(dir.file("options.par"), bytes);
    }
};

// Pins the file layout: saving the defaults must give exactly 1408 bytes with each default at a
// fixed offset. Examples are the tab delimiter (9) at 172, the import row count 32 at 188, the
// console face at 212 and the iteration limit 256 at 1344.
TEST_F(SettingsTest, DefaultBlockHasTheStoredLayout) {
    ASSERT_TRUE(saveSettingsFile(folder(), [] {
        app_options_t o;
        appOptionsSetDefaults(o);
        return o;
    }()));
    std::string bytes = jmtest::readFile(dir.file("options.par"));
    // The size is asserted first because every get below reads at a fixed offset into the string.
    ASSERT_EQ(bytes.size(), 1408u);
    EXPECT_EQ(get<uint8_t>(bytes, 0), 0);
    EXPECT_EQ(get<char16_t>(bytes, 172), 9);
    EXPECT_EQ(get<int32_t>(bytes, 176), 0);
    EXPECT_EQ(get<int32_t>(bytes, 180), 1);
    EXPECT_EQ(get<int32_t>(bytes, 184), 2);
    EXPECT_EQ(get<int32_t>(bytes, 188), 32);
    EXPECT_EQ(get<int32_t>(bytes, 192), 0);
    EXPECT_EQ(get<int32_t>(bytes, 200), 1);
    EXPECT_EQ(get<uint8_t>(bytes, 208), 0);
    const char16_t face[] = u"Lucida Sans Unicode";
    EXPECT_EQ(std::memcmp(bytes.data() + 212, face, sizeof face), 0);
    EXPECT_EQ(get<uint8_t>(bytes, 276), 0);  // black
    EXPECT_EQ(get<int32_t>(bytes, 280), 9);  // points
    EXPECT_EQ(get<uint8_t>(bytes, 288), 0);  // style
    EXPECT_EQ(get<uint32_t>(bytes, 292), 0u);
    // Doubles are compared exactly: the saved bytes must hold the very defaults, not values close
    // to them.
    EXPECT_EQ(get<double>(bytes, 296), 1e-9);
    EXPECT_EQ(get<double>(bytes, 304), 0.001);
    EXPECT_EQ(get<int32_t>(bytes, 1344), 256);
    EXPECT_EQ(get<double>(bytes, 1352), 10.0);
    // Everything else is zero.
    for (size_t i : {1u, 7u, 8u, 103u, 104u, 167u, 174u, 196u, 204u, 209u, 312u, 399u, 400u, 1343u,
                     1376u, 1407u})
        EXPECT_EQ(get<uint8_t>(bytes, i), 0) << i;
}

// Round trip: fields changed away from their defaults must load back byte for byte, and loading
// also copies the tolerance and the iteration limit into the status.
TEST_F(SettingsTest, SavedBlockLoadsBackUnchanged) {
    appOptionsSetDefaults(options);
    options.window_state = APP_WINDOW_MAXIMISED;
    options.output_rect[0] = 0.25;
    options.note_rect[3] = 0.75;
    options.delimiter = 59;
    options.read_titles = 0;
    options.import_rows = 120;
    options.angle_unit = 1;
    options.console_font.size = 12;
    options.tolerance = 1e-7;
    options.default_fit.iterations = 100;
    options.default_fit.damping = 0.5;
    options.console_font.object_slot = 0xDEAD;  // a run-time value is never written
    ASSERT_TRUE(saveSettingsFile(folder(), options));
    app_options_t loaded;
    EXPECT_TRUE(loadSettingsFile(folder(), loaded, status));
    // The expected block gets zero in object_slot because the loaded block holds zero there, so
    // the whole-block memcmp passes only if 0xDEAD did not survive.
    options.console_font.object_slot = 0;
    EXPECT_EQ(std::memcmp(&loaded, &options, APP_OPTIONS_SIZE), 0);
    // The status checks show that loading pushes the accepted tolerance and iteration count into
    // the status as well as into the options.
    EXPECT_EQ(status.tolerance, 1e-7);
    EXPECT_EQ(status.iteration_limit, 100);
}

// Each case patches the default image, writes it, reloads it and checks the fields its rule
// governs; the cases run one after another on the same fixture.
TEST_F(SettingsTest, LoadingAppliesItsRules) {
    struct Case {
        const char* name;
        void (*change)(std::string&);
        void (*check)(const app_options_t&, const ml_status&);
    } cases[] = {
        {"1407 bytes are ignored",
         [](std::string& b) {
             // The row count 77 is a marker: because the file is one byte short, the load must
             // reject it and the default 32 must remain.
             put<int32_t>(b, 188, 77);
             b.pop_back();
         },
         [](const app_options_t& o, const ml_status&) { EXPECT_EQ(o.import_rows, 32); }},
        {"1409 bytes are ignored",
         [](std::string& b) {
             // One byte too many is rejected the same way, so only a file of exactly 1408 bytes is
             // read.
             put<int32_t>(b, 188, 77);
             b.push_back('\0');
         },
         [](const app_options_t& o, const ml_status&) { EXPECT_EQ(o.import_rows, 32); }},
        {"rows 0 give the import defaults",
         [](std::string& b) {
             // A row count of 0 resets the import group: the delimiter, the title flag and the
             // fields at 184, 192 and 168 all get their default values back, whatever the file
             // held.
             put<int32_t>(b, 188, 0);
             put<char16_t>(b, 172, 32);
             put<int32_t>(b, 180, 0);
             put<int32_t>(b, 184, 7);
             put<int32_t>(b, 192, 8);
             put<int32_t>(b, 168, 9);
         },
         [](const app_options_t& o, const ml_status&) {
             EXPECT_EQ(o.delimiter, 9);
             EXPECT_EQ(o.import_rows, 32);
             EXPECT_EQ(o.read_titles, 1);
             EXPECT_EQ(o.reserved1, 2);
             EXPECT_EQ(o.reserved2, 0);
             EXPECT_EQ(o.reserved0, 0);
         }},
        {"other import settings are kept",
         [](std::string& b) {
             // With a nonzero row count (40), the stored delimiter, row count and title flag
             // survive, so the reset in the previous case is tied to the zero count.
             put<int32_t>(b, 188, 40);
             put<char16_t>(b, 172, 59);
             put<int32_t>(b, 180, 0);
         },
         [](const app_options_t& o, const ml_status&) {
             EXPECT_EQ(o.delimiter, 59);
             EXPECT_EQ(o.import_rows, 40);
             EXPECT_EQ(o.read_titles, 0);
         }},
        {"rows to skip and the dialog flag are reset",
         [](std::string& b) {
             // These two are reset on every load: rows to skip of 5 comes back as 0, and a cleared
             // dialog flag comes back as 1.
             put<int32_t>(b, 176, 5);
             put<int32_t>(b, 200, 0);
         },
         [](const app_options_t& o, const ml_status&) {
             EXPECT_EQ(o.rows_to_skip, 0);
             EXPECT_EQ(o.import_dialog, 1);
         }},
        {"tolerance 2 keeps 1e-9", [](std::string& b) { put<double>(b, 296, 2.0); },
         [](const app_options_t& o, const ml_status& s) {
             // A tolerance of 2 lies outside the accepted range, so the default 1e-9 is used both
             // in the options and in the status.
             EXPECT_EQ(o.tolerance, 1e-9);
             EXPECT_EQ(s.tolerance, 1e-9);
         }},
        {"NaN tolerances are replaced",
         [](std::string& b) {
             // NaN fails every range comparison, so both tolerances fall back to their defaults,
             // 1e-9 and 0.001.
             put<double>(b, 296, std::numeric_limits<double>::quiet_NaN());
             put<double>(b, 304, std::numeric_limits<double>::quiet_NaN());
         },
         [](const app_options_t& o, const ml_status&) {
             EXPECT_EQ(o.tolerance, 1e-9);
             EXPECT_EQ(o.rel_tolerance, 0.001);
         }},
        {"a tolerance in range goes to the status",
         [](std::string& b) {
             // Values inside the range are taken as they are and copied into the status.
             put<double>(b, 296, 2.220446049250313e-15);
             put<double>(b, 304, 1.0);
         },
         [](const app_options_t&, const ml_status& s) {
             EXPECT_EQ(s.tolerance, 2.220446049250313e-15);
             EXPECT_EQ(s.rel_tolerance, 1.0);
         }},
        {"600 iterations keep 256", [](std::string& b) { put<int32_t>(b, 1344, 600); },
         [](const app_options_t& o, const ml_status& s) {
             // Iteration limits outside 1 to 512 are refused: 600 here, and 0 in the next case,
             // keep the default 256.
             EXPECT_EQ(o.default_fit.iterations, 256);
             EXPECT_EQ(s.iteration_limit, 256);
         }},
        {"0 iterations keep 256", [](std::string& b) { put<int32_t>(b, 1344, 0); },
         [](const app_options_t& o, const ml_status&) {
             EXPECT_EQ(o.default_fit.iterations, 256);
         }},
        {"512 iterations go to the status", [](std::string& b) { put<int32_t>(b, 1344, 512); },
         [](const app_options_t& o, const ml_status& s) {
             // 512 is the upper end of the range and is still accepted.
             EXPECT_EQ(o.default_fit.iterations, 512);
             EXPECT_EQ(s.iteration_limit, 512);
         }},
        {"damping outside its range becomes 10", [](std::string& b) { put<double>(b, 1352, 1e13); },
         [](const app_options_t& o, const ml_status&) { EXPECT_EQ(o.default_fit.damping, 10.0); }},
        {"NaN damping becomes 10",
         [](std::string& b) { put<double>(b, 1352, std::numeric_limits<double>::quiet_NaN()); },
         [](const app_options_t& o, const ml_status&) { EXPECT_EQ(o.default_fit.damping, 10.0); }},
        {"an unterminated console face ends inside its field",
         [](std::string& b) {
             // Fills all 32 units of the face field with W and no terminator, and plants a nonzero
             // object slot after it.
             for (int i = 0; i < 32; ++i) put<char16_t>(b, 212 + 2 * i, u'W');
             put<uint32_t>(b, 292, 0x12345678u);
         },
         [](const app_options_t& o, const ml_status&) {
             // The loader forces the last unit to the terminator and keeps the unit before it, so
             // the face is cut to 31 characters; the object slot is cleared.
             EXPECT_EQ(o.console_font.face[31], u'\0');
             EXPECT_EQ(o.console_font.face[30], u'W');
             EXPECT_EQ(o.console_font.object_slot, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh default bytes, so patches from one case never reach the
        // next.
        std::string bytes = defaultOptionsBytes();
        c.change(bytes);
        writeOptions(bytes);
        // The status is reset for each case, so a value accepted in an earlier case cannot hide a
        // fallback in a later one.
        ml_status_init(status);
        loadSettingsFile(folder(), options, status);
        c.check(options, status);
    }
}

// Regression: a damaged delimiter was taken as it was, and Export Data then
// wrote files that cannot be read back ("-0.2057000000000-7.64e-01"). Only
// the delimiters the program offers are kept.
TEST_F(SettingsTest, DelimitersOtherThanTheOfferedOnesFallBackToTab) {
    // Each entry pairs a stored delimiter with the one expected after loading. Only tab, semicolon
    // and space are kept; the rest, including comma, digits, signs, e and line breaks, become tab.
    const struct {
        char16_t stored;
        char16_t loaded;
    } cases[] = {
        {u'\t', u'\t'}, {u';', u';'},   {u' ', u' '},     {u'\0', u'\t'}, {u'\r', u'\t'},
        {u'\n', u'\t'}, {u'5', u'\t'}, {u'.', u'\t'},    {u'-', u'\t'},  {u'+', u'\t'},
        {u'e', u'\t'},  {u',', u'\t'},  {0xFFFF, u'\t'}, {0xD800, u'\t'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stored));
        std::string bytes = defaultOptionsBytes();
        put<char16_t>(bytes, 172, c.stored);
        writeOptions(bytes);
        // Each load must succeed, since the file has the right size and only one field differs
        // from the defaults.
        ASSERT_TRUE(loadSettingsFile(folder(), options, status));
        EXPECT_EQ(options.delimiter, c.loaded);
    }
}

// Without options.par the load returns false but still fills in the defaults; an empty folder path
// fails for both loading and saving.
TEST_F(SettingsTest, MissingFileOrFolderGivesTheDefaults) {
    app_options_t defaults;
    appOptionsSetDefaults(defaults);
    EXPECT_FALSE(loadSettingsFile(folder(), options, status));
    EXPECT_EQ(std::memcmp(&options, &defaults, APP_OPTIONS_SIZE), 0);
    EXPECT_FALSE(loadSettingsFile(QString(), options, status));
    EXPECT_EQ(std::memcmp(&options, &defaults, APP_OPTIONS_SIZE), 0);
    EXPECT_FALSE(saveSettingsFile(QString(), options));
    // A folder named options.par is no settings file.
    std::filesystem::create_directory(dir.file("options.par"));
    EXPECT_FALSE(loadSettingsFile(folder(), options, status));
}

// Any 1408 bytes load into a block whose checked values are in range.
TEST_F(SettingsTest, ArbitraryContentNeverEscapesTheChecks) {
    // Sixty-four pseudo-random files of the right size: loading must accept each one and bring
    // every checked field into range.
    for (int seed = 0; seed < 64; ++seed) {
        SCOPED_TRACE(seed);
        std::string bytes(APP_OPTIONS_SIZE, '\0');
        // Each seed gives a different start value for a xorshift32 generator, so the files differ
        // from each other but are the same on every run.
        uint32_t x = 2463534242u + static_cast<uint32_t>(seed) * 7919u;
        for (char& c : bytes) {
            // One xorshift32 step; the low byte of the new state becomes the next file byte.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x & 0xFF);
        }
        writeOptions(bytes);
        ml_status_init(status);
        // A correct size is enough for the load to return true; the range checks then replace
        // whatever the random bytes put in the checked fields.
        ASSERT_TRUE(loadSettingsFile(folder(), options, status));
        EXPECT_GE(options.tolerance, APP_TOLERANCE_MIN);
        EXPECT_LE(options.tolerance, APP_TOLERANCE_MAX);
        EXPECT_GE(options.rel_tolerance, APP_TOLERANCE_MIN);
        EXPECT_GE(options.default_fit.damping, APP_DAMPING_MIN);
        EXPECT_LE(options.default_fit.damping, APP_DAMPING_MAX);
        EXPECT_GE(status.iteration_limit, 1);
        EXPECT_LE(status.iteration_limit, 512);
        // rows_to_skip is always zero and the face is always terminated, whatever was stored.
        EXPECT_EQ(options.rows_to_skip, 0);
        EXPECT_EQ(options.console_font.face[PL_FACE_LEN - 1], u'\0');
        EXPECT_TRUE(options.delimiter == u'\t' || options.delimiter == u';' ||
                    options.delimiter == u' ');
    }
}

// Redirects XDG_CONFIG_HOME to a temporary folder, so the default settings folder resolves to a
// fixed subfolder inside it, which ensureSettingsFolder then creates.
TEST(SettingsFolder, IsTheXdgConfigFolderAndIsCreatedWhenMissing) {
    jmtest::TempDir dir;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.path().string()));
    EXPECT_EQ(defaultSettingsFolder(), qpath(dir.path() / "Junctiometer"));
    EXPECT_TRUE(ensureSettingsFolder(defaultSettingsFolder()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Junctiometer"));
    // The variable is removed before the last check so later tests see the normal environment; an
    // empty path cannot be created.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(ensureSettingsFolder(QString()));
}

// Each test gets its own folder, and defaults() returns a heap-held graph already filled with the
// library defaults.
struct DefaultGraphTest : ::testing::Test {
    jmtest::TempDir dir;
    QString folder() const { return qpath(dir.path()); }
    std::unique_ptr<pl_graph> defaults() {
        auto g = std::make_unique<pl_graph>();
        pl_set_defaults(g.get());
        return g;
    }
};

// Changed axis bounds and frame colour must come back after a save and load, and the saved file
// must be exactly 35616 bytes.
TEST_F(DefaultGraphTest, SavedGraphLoadsBack) {
    auto graph = defaults();
    graph->image.axes[PL_AXIS_BOTTOM].min = -0.5;
    graph->image.axes[PL_AXIS_BOTTOM].max = 0.75;
    graph->image.frame_color = pl_rgb{10, 20, 30};
    ASSERT_TRUE(saveDefaultGraphFile(folder(), *graph));
    EXPECT_EQ(std::filesystem::file_size(dir.file("plotdef.par")), 35616u);
    auto loaded = std::make_unique<pl_graph>();
    EXPECT_TRUE(loadDefaultGraphFile(folder(), *loaded));
    EXPECT_EQ(loaded->image.axes[PL_AXIS_BOTTOM].min, -0.5);
    EXPECT_EQ(loaded->image.axes[PL_AXIS_BOTTOM].max, 0.75);
    EXPECT_EQ(loaded->image.frame_color, (pl_rgb{10, 20, 30}));
}

// Saving strips the document content from the default graph: curves, the active curve and texts
// are cleared, and the reference lines are cut to one vertical and one horizontal line.
TEST_F(DefaultGraphTest, SavingKeepsOnlyTheAppearance) {
    auto graph = defaults();
    plot_t& p = graph->image;
    p.curve_count = 2;
    p.active_curve = 1;
    p.vline_count = 3;
    p.hline_count = 2;
    p.text_count = 2;
    std::memcpy(p.texts[0].text, u"Fit report", sizeof(u"Fit report"));
    p.vlines[0].flags = PL_HIDDEN;
    p.vlines[0].ends.x0 = 0.4;
    p.hlines[0].ends.y0 = -0.2;
    p.axes[PL_AXIS_BOTTOM].minor_grid_color = pl_rgb{1, 2, 3};
    ASSERT_TRUE(saveDefaultGraphFile(folder(), *graph));
    std::string bytes = jmtest::readFile(dir.file("plotdef.par"));
    ASSERT_EQ(bytes.size(), 35616u);
    plot_t stored;
    // The file is the raw plot_t image, so its bytes can be copied into a plot_t directly.
    std::memcpy(&stored, bytes.data(), sizeof stored);
    EXPECT_EQ(stored.curve_count, 0);
    EXPECT_EQ(stored.active_curve, 0);
    EXPECT_EQ(stored.text_count, 0);
    EXPECT_EQ(stored.texts[0].text[0], u'\0');
    EXPECT_EQ(stored.vline_count, 1);
    EXPECT_EQ(stored.hline_count, 1);
    // Each kept reference line is visible, 2 wide and drawn in the bottom axis's minor grid colour
    // 1,2,3, whatever its own settings were.
    for (const pl_refline* line : {&stored.vlines[0], &stored.hlines[0]}) {
        EXPECT_FALSE(pl_is_hidden(line->flags));
        EXPECT_EQ(line->width, 2);
        EXPECT_EQ(line->color, (pl_rgb{1, 2, 3}));
    }
    // The endpoints are reset to 0, so the graph's 0.4 and -0.2 are not kept.
    EXPECT_EQ(stored.vlines[0].ends.x0, 0.0);
    EXPECT_EQ(stored.hlines[0].ends.y0, 0.0);
}

// Each damaged file must make the load fail and leave the graph equal to the defaults.
TEST_F(DefaultGraphTest, BadFilesKeepTheDefaults) {
    auto reference = defaults();
    auto good = defaults();
    // The default record as bytes; each case derives its damage from this valid image.
    std::string valid(reinterpret_cast<const char*>(pl_image_bytes(good->image)), PL_PLOT_SIZE);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one byte short", valid.substr(0, PL_PLOT_SIZE - 1)},
        {"one byte more", valid + '\0'},
        {"empty", std::string()},
        {"axis range upside down",
         [&] {
             std::string b = valid;
             double min = 5, max = 1;
             // Writes into the first axis, since offsetof(plot_t, axes) points at axes[0]; a min
             // of 5 above a max of 1 turns the range upside down.
             std::memcpy(b.data() + offsetof(plot_t, axes) + offsetof(pl_axis, min), &min, 8);
             std::memcpy(b.data() + offsetof(plot_t, axes) + offsetof(pl_axis, max), &max, 8);
             return b;
         }()},
        {"marked invalid",
         [&] {
             std::string b = valid;
             int32_t one = 1;
             // A nonzero invalid field marks the record as unusable even though its size is right.
             std::memcpy(b.data() + offsetof(plot_t, invalid), &one, 4);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jmtest::writeFile(dir.file("plotdef.par"), c.bytes);
        auto graph = std::make_unique<pl_graph>();
        // A colour of 9,9,9 is planted first, so the comparison below shows that the loader
        // replaced the whole record with defaults rather than leaving it untouched.
        graph->image.frame_color = pl_rgb{9, 9, 9};
        EXPECT_FALSE(loadDefaultGraphFile(folder(), *graph));
        EXPECT_EQ(std::memcmp(&graph->image, &reference->image, PL_PLOT_SIZE), 0);
    }
}

// Whatever the 35616 bytes hold (counts of 200, texts without terminators),
// loading gives either a record the library accepted or the defaults.
TEST_F(DefaultGraphTest, ArbitraryRecordsNeverCrash) {
    auto good = defaults();
    for (int seed = 0; seed < 24; ++seed) {
        SCOPED_TRACE(seed);
        std::string bytes(reinterpret_cast<const char*>(pl_image_bytes(good->image)), PL_PLOT_SIZE);
        uint32_t x = 88172645u + static_cast<uint32_t>(seed) * 104729u;
        // Seeds 0 to 11 rewrite every byte; seeds 12 to 23 rewrite every 97th byte, so the damage
        // is sparse and most of the valid record survives.
        const size_t stride = seed < 12 ? 1 : 97;
        for (size_t i = 0; i < bytes.size(); i += stride) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            bytes[i] = static_cast<char>(x & 0xFF);
        }
        // Four item counts are set to 200 and the invalid flag is cleared, so the load cannot fail
        // on that flag alone and has to deal with the counts.
        int32_t many = 200;
        for (size_t offset : {offsetof(plot_t, curve_count), offsetof(plot_t, vline_count),
                              offsetof(plot_t, text_count), offsetof(plot_t, ellipse_count)})
            std::memcpy(bytes.data() + offset, &many, 4);
        std::memset(bytes.data() + offsetof(plot_t, invalid), 0, 4);
        jmtest::writeFile(dir.file("plotdef.par"), bytes);
        auto graph = std::make_unique<pl_graph>();
        // Loading may still refuse the record. When it accepts one, the invalid flag is 0, the
        // curve count is 0 and the vertical line count lies within 0 to PL_MAX_ITEMS.
        if (loadDefaultGraphFile(folder(), *graph)) {
            EXPECT_EQ(graph->image.invalid, 0);
            EXPECT_EQ(graph->image.curve_count, 0);
            EXPECT_GE(graph->image.vline_count, 0);
            EXPECT_LE(graph->image.vline_count, PL_MAX_ITEMS);
        }
    }
}

}  // namespace

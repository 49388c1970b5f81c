// junctiometer-cli render: a document's graph as bitmap, PNG, SVG and PDF
// files, its sizes, messages and usage errors.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/test_support.h"

namespace {

jmtest::ProcessResult cli(const std::vector<std::string>& args) {
    return jmtest::runProcess(JM_CLI_PATH, args);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Assembles four bytes from `at` onwards, most significant first, as PNG stores its integers. The
// cast to uint8_t keeps a byte of 0x80 or more from sign-extending into the higher bits when char
// is signed. For example, bytes 00 00 03 20 give 800. The caller must ensure that at + 4 does not
// exceed the string's size.
uint32_t bigEndian32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

// Each test gets its own temporary directory holding a fresh document made by the `new` command.
// The ASSERT in SetUp stops the test if that command fails.
class RenderCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const auto r = cli({"new", "-o", doc()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::string doc() const { return dir.file("doc.ivm").string(); }
    std::string out(const std::string& name) const { return dir.file(name).string(); }
    jmtest::TempDir dir;
};

TEST_F(RenderCommand, BitmapOf300By200Is240054Bytes) {
    const auto r = cli({"render", doc(), "-o", out("g.bmp"), "--size", "300x200"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = jmtest::readFile(dir.file("g.bmp"));
    // The size is a 54-byte header plus 300 × 200 pixels of 4 bytes each: 54 + 240000 = 240054.
    EXPECT_EQ(bytes.size(), 240054u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 32);  // bits per pixel
    EXPECT_TRUE(contains(r.out, "Graph exported"));
}

TEST_F(RenderCommand, WritesPngSvgAndPdfAtTheDefaultSize) {
    auto r = cli({"render", doc(), "-o", out("g.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string png = jmtest::readFile(dir.file("g.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The 8-byte signature, the IHDR length and the chunk type put the width at offset 16 and the
    // height at offset 20. With no --size the image is 800 × 600.
    EXPECT_EQ(bigEndian32(png, 16), 800u);  // IHDR width and height
    EXPECT_EQ(bigEndian32(png, 20), 600u);

    r = cli({"render", doc(), "-o", out("g.svg"), "--size", "640x480"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string svg = jmtest::readFile(dir.file("g.svg"));
    EXPECT_TRUE(contains(svg, "viewBox=\"0 0 640 480\""));
    EXPECT_TRUE(contains(svg, "<text"));

    // An upper-case extension still selects PDF. rfind with position 0 checks only that the file
    // starts with the marker.
    r = cli({"render", doc(), "-o", out("G.PDF")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jmtest::readFile(dir.file("G.PDF")).rfind("%PDF-", 0), 0u);
}

TEST_F(RenderCommand, JsonDescribesTheFileWritten) {
    const auto r = cli({"render", doc(), "-o", out("g.bmp"), "--size", "300x200", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "\"format\":\"bmp\""));
    EXPECT_TRUE(contains(r.out, "\"width\":300,\"height\":200,\"bytes\":240054"));
    EXPECT_TRUE(contains(r.out, "\"complete\":true,\"message\":\"\""));
}

TEST_F(RenderCommand, AGraphTooSmallToDrawIsWrittenWithTheGraphsMessage) {
    // A frame too small to draw still exits with 0. The graph's message goes to standard error and
    // the file is written anyway.
    const auto r = cli({"render", doc(), "-o", out("s.png"), "--size", "120x90"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "Invalid plot frame."));
    EXPECT_FALSE(jmtest::readFile(dir.file("s.png")).empty());
}

TEST_F(RenderCommand, FailuresAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;
    };
    // The directory `none` is never created, so opening the output fails at run time with status 1
    // rather than as a usage error.
    const std::string missing = (dir.path() / "none" / "g.png").string();
    const std::vector<Case> cases = {
        {{"render", doc(), "-o", missing}, 1, "Cannot export graph: Cannot open file."},
        {{"render", out("nodoc.ivm"), "-o", out("g.png")}, 1, ""},
        {{"render", doc(), "-o", out("g.gif")}, 2, ".bmp, .png, .svg or .pdf"},
        {{"render", doc()}, 2, "-o"},
        {{"render", "-o", out("g.png")}, 2, "document"},
        {{"render", doc(), "-o", out("g.png"), "--size", "0x10"}, 2, "--size"},
        {{"render", doc(), "-o", out("g.png"), "--size", "800"}, 2, "--size"},
        {{"render", doc(), "-o", out("g.png"), "--size", "40000x10"}, 2, "--size"},
        {{"render", doc(), "-o", out("g.png"), "--size", "8x-1"}, 2, "--size"},
        {{"render", doc(), "-o", out("g.png"), "--bogus"}, 2, ""},
    };
    // Status 1 marks a run that failed, and status 2 marks a usage error. An empty expected
    // message matches any error output, since find of an empty string returns 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << r.err;
        EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    }
    // None of the cases may leave g.png behind, whether they failed while parsing arguments or
    // while writing.
    EXPECT_FALSE(std::filesystem::exists(dir.file("g.png")));
}

// Regression: --size 32767x32767 built a 4.3 GB image (more than a minute, 4
// to 8 GB of memory, and a 3 GB partial bitmap when killed). Images above 100
// megapixels are refused before anything is drawn or written; vector files
// have no pixels and keep every size.
TEST_F(RenderCommand, ImagesAbove100MegapixelsAreRefused) {
    const struct {
        const char* file;
        const char* size;
        const char* message;
    } refused[] = {
        {"big.png", "32767x32767", "Image too large: 32767 x 32767 pixels (at most 100 megapixels)."},
        {"big.bmp", "10001x10000", "Image too large: 10001 x 10000 pixels (at most 100 megapixels)."},
    };
    // 10001 × 10000 is 100,010,000 pixels, just over the limit, and is refused for BMP just as
    // 32767 × 32767 is refused for PNG.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file);
        const auto r = cli({"render", doc(), "-o", out(c.file), "--size", c.size});
        EXPECT_EQ(r.exitCode, 1);
        // The whole error output is compared, so the message must be exactly this one line with
        // its prefix.
        EXPECT_EQ(r.err, std::string("Cannot export graph: ") + c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file(c.file)));
    }
    const auto r = cli({"render", doc(), "-o", out("big.svg"), "--size", "32767x32767"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(jmtest::readFile(dir.file("big.svg")), "viewBox=\"0 0 32767 32767\""));
}

TEST_F(RenderCommand, ResolutionGivesMorePixelsOfTheSameLayout) {
    auto r = cli({"render", doc(), "-o", out("hi.png"), "--size", "1600x1200", "--dpi", "192",
                  "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "\"dpi\":192,\"view\":\"graph\""));
    const std::string png = jmtest::readFile(dir.file("hi.png"));
    EXPECT_EQ(bigEndian32(png, 16), 1600u);
    EXPECT_EQ(bigEndian32(png, 20), 1200u);
    // The pHYs chunk: 192 dots per inch are 7559 per metre.
    const size_t phys = png.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    // The pHYs data begins after its 4-byte type name with the horizontal density. 192 / 0.0254 m
    // ≈ 7559.06 dots per metre, stored as 7559.
    EXPECT_EQ(bigEndian32(png, phys + 4), 7559u);

    // An SVG drawing of that size lays the graph out as an 800 x 600 window.
    r = cli({"render", doc(), "-o", out("hi.svg"), "--size", "1600x1200", "--dpi", "192"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string svg = jmtest::readFile(dir.file("hi.svg"));
    EXPECT_TRUE(contains(svg, "viewBox=\"0 0 800 600\""));
    // 1600 pixels at 192 dpi are 8 1/3 inches.
    EXPECT_TRUE(contains(svg, "width=\"211.667mm\""));

    // A trailing unit and an empty value are usage errors, just like out-of-range numbers, and
    // each of these runs exits with 2.
    for (const char* bad : {"23", "2401", "96dpi", ""}) {
        SCOPED_TRACE(bad);
        r = cli({"render", doc(), "-o", out("x.png"), "--dpi", bad});
        EXPECT_EQ(r.exitCode, 2);
    }
}

TEST_F(RenderCommand, ResidualAndSemiLogViewsOfAFittedDocument) {
    // Without a fit there are no residuals.
    auto r = cli({"render", doc(), "-o", out("r.png"), "--view", "residuals"});
    // With no fit, the residual view fails at run time with status 1 and leaves no non-empty file.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, "Cannot show the residuals: the document has no fit."));
    EXPECT_FALSE(jmtest::readFile(dir.file("r.png")).size() > 0);
    r = cli({"render", doc(), "-o", out("r.png"), "--view", "fit"});
    // `fit` is not a view name, so it is a usage error rather than a run-time failure.
    EXPECT_EQ(r.exitCode, 2);

    // analyse fits the shared sample data with the two-diode model and saves the result as a
    // document that has a fit. The residual and semi-log views below need that fit.
    r = cli({"analyse", std::string(JM_SHARED_DATA_DIR) + "/rtc-france-33C.txt", "--model",
             "two-diode", "-o", out("fitted.ivm")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = cli({"render", out("fitted.ivm"), "-o", out("r.svg"), "--view", "residuals"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Residuals: RMSE = "));
    // There is one residual per point of the sample data file, 26 in all.
    EXPECT_TRUE(contains(r.out, "(26 points)."));
    EXPECT_TRUE(contains(jmtest::readFile(dir.file("r.svg")), ">Residuals: RMSE = "));
    r = cli({"render", out("fitted.ivm"), "-o", out("s.svg"), "--view", "semilog", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "\"view\":\"semilog\""));
    const std::string svg = jmtest::readFile(dir.file("s.svg"));
    EXPECT_TRUE(contains(svg, "Diode 1: IS1 exp(V/(n1 Vt))"));
    EXPECT_TRUE(contains(svg, "1e-1"));  // a decade label of the logarithmic axis
}

}  // namespace

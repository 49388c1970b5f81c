/*
 * Tests the mask-and-smooth page on a document whose voltage column is 0, 0.1, 0.2, … and whose
 * current column is k². The page is opened once per test; opening fills the range and order boxes
 * and copies the columns for undo. maskAndSmooth then masks and/or smooths according to the
 * checkboxes and reports the outcome in statusText. undo puts back the columns saved at opening. A
 * range or order that fails its checks corrects the boxes, unchecks the option and leaves the data
 * unchanged.
 */
#include "fitting/mask_smooth_page.h"

#include <gtest/gtest.h>

#include "fitting_test_support.h"

using fittest::Environment;

namespace {

// A document with n points at V = 0, 0.1, 0.2, ... and currents i^2.
struct Page {
    Environment env;
    std::unique_ptr<Document> doc = env.newDocument();
    std::unique_ptr<MaskSmoothPage> page;

    explicit Page(int n) {
        std::vector<double> v, i;
        for (int k = 0; k < n; ++k) {
            v.push_back(k / 10.0);
            i.push_back(double(k * k));
        }
        // setData must run before the page is made and opened, because open reads the voltage
        // range and takes the undo copies.
        fittest::setData(*doc, v, i);
        page = std::make_unique<MaskSmoothPage>(*doc);
        page->open();
    }
    const vector_t& current() const { return doc->data()->data[1]; }
    // Copies the current column's count mask bytes into a vector so whole columns can be compared.
    std::vector<uint8_t> masks() const {
        return {current().masks, current().masks + current().count};
    }
};

TEST(MaskSmoothPageOpening, ShowsTheDataRangeAndTakesUndoCopies) {
    Page p(20);
    EXPECT_EQ(p.page->points(), 20);
    EXPECT_EQ(p.page->fromText(), QStringLiteral("0.0000"));
    EXPECT_EQ(p.page->toText(), QStringLiteral("1.9000"));
    EXPECT_EQ(p.page->orderText(), QStringLiteral("2"));
    EXPECT_TRUE(p.page->copiesMade());
    EXPECT_FALSE(p.page->isUndoEnabled());
}

TEST(MaskSmoothPageMask, MasksOutsideTheRangeAndUnmasksInside) {
    Page p(20);
    p.page->setFromText(QStringLiteral("0.5"));
    p.page->setToText(QStringLiteral("1.2"));
    p.page->setMask(true);
    p.page->maskAndSmooth();
    EXPECT_EQ(p.page->statusText(), QStringLiteral("Done."));
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        // The range 0.5 to 1.2 V covers rows 5 to 12, so those rows are unmasked and every other
        // row is masked; range_first and range_last record 5 and 12.
        EXPECT_EQ(p.masks()[size_t(k)], (k < 5 || k > 12) ? 1 : 0);
    }
    EXPECT_EQ(p.doc->data()->data[0].range_first, 5);
    EXPECT_EQ(p.doc->data()->data[0].range_last, 12);
    EXPECT_TRUE(p.doc->isModified());
    EXPECT_EQ(p.doc->dataChanged, 1);
    EXPECT_TRUE(p.page->isUndoEnabled());
    EXPECT_EQ(p.doc->busy, 0);

    // A second range unmasks what the first masked.
    p.page->setFromText(QStringLiteral("0.3"));
    p.page->setToText(QStringLiteral("1.5"));
    p.page->maskAndSmooth();
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        // Rows 3 to 15 (0.3 to 1.5 V) are unmasked again, including 3, 4 and 13 to 15, which the
        // first range had masked.
        EXPECT_EQ(p.masks()[size_t(k)], (k < 3 || k > 15) ? 1 : 0);
    }
}

TEST(MaskSmoothPageMask, RangeCorrectionsUncheckMaskAndApplyNothing) {
    struct Case {
        const char* from;
        const char* to;
        const char* status;
        const char* shownFrom;
        const char* shownTo;
    } const cases[] = {
        {"0", "1.9", "Mask value outside range. Fixed.", "0.0000", "1.9000"},
        {"-1", "1.0", "", "0.0000", "1.0000"},
        {"0.5", "2.5", "Mask value outside range. Fixed.", "0.5000", "1.9000"},
        {"1.2", "0.5", "Invalid mask values. Fixed.", "0.0000", "1.9000"},
        {"1.0", "1.01", "Invalid mask values. Fixed.", "0.0000", "1.9000"},
        {"", "", "Invalid mask values. Fixed.", "0.0000", "1.9000"},
    };
    // In every case the mask box ends unchecked, the masks stay 0 and the document stays
    // unmodified. The shown texts are the corrected range: 2.5 is pulled back to the last voltage
    // 1.9000, reversed or near-equal ends reset to the full range, and −1 is raised to 0.0000 with
    // no status text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Page p(20);
        p.page->setFromText(QString::fromLatin1(c.from));
        p.page->setToText(QString::fromLatin1(c.to));
        p.page->setMask(true);
        p.page->maskAndSmooth();
        EXPECT_FALSE(p.page->mask());
        EXPECT_EQ(p.page->statusText(), QString::fromLatin1(c.status));
        EXPECT_EQ(p.page->fromText(), QString::fromLatin1(c.shownFrom));
        EXPECT_EQ(p.page->toText(), QString::fromLatin1(c.shownTo));
        EXPECT_EQ(p.masks(), std::vector<uint8_t>(20, 0));
        EXPECT_FALSE(p.doc->isModified());
        EXPECT_FALSE(p.page->isUndoEnabled());
    }
}

TEST(MaskSmoothPageSmooth, RunningAverageInPlace) {
    Page p(12);
    p.page->setSmooth(true);
    p.page->maskAndSmooth();
    EXPECT_EQ(p.page->statusText(), QStringLiteral("Done."));
    // Points 2..9 are replaced left to right by 5-point averages that already
    // contain the smoothed values before them; 0, 1, 10, 11 keep theirs.
    std::vector<double> y;
    for (int k = 0; k < 12; ++k) y.push_back(double(k * k));
    // j = 0 to 7 writes y[2] to y[9] in order, and each sum already contains the smoothed y[j] and
    // y[j+1]. This reproduces the page's in-place 5-point average at the default order 2.
    for (int j = 0; j + 2 < 10; ++j)
        y[size_t(j + 2)] = (y[j] + y[j + 1] + y[j + 2] + y[j + 3] + y[j + 4]) / 5;
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p.current().values[k], y[size_t(k)]);
    }
}

TEST(MaskSmoothPageSmooth, OrderAboveAFifthOfThePointsUnchecksSmooth) {
    Page p(14);  // 14 / 5 = 2
    p.page->typeOrder(QStringLiteral("3x"));
    // typeOrder drops the letter.
    EXPECT_EQ(p.page->orderText(), QStringLiteral("3"));
    p.page->setSmooth(true);
    p.page->maskAndSmooth();
    EXPECT_FALSE(p.page->smooth());
    // Row 5 still holds 5² = 25, so no smoothing took place.
    EXPECT_EQ(p.current().values[5], 25.0);
    EXPECT_FALSE(p.doc->isModified());
}

TEST(MaskSmoothPageSmooth, ElevenPointsChangeNothingAndShowNoMessage) {
    Page p(11);
    p.page->setSmooth(true);
    p.page->setMask(true);
    p.page->setFromText(QStringLiteral("0.2"));
    p.page->setToText(QStringLiteral("0.8"));
    p.page->maskAndSmooth();
    EXPECT_EQ(p.page->statusText(), QString());
    // With 11 points neither masking nor smoothing changes anything; row 3 keeps 3² = 9.
    EXPECT_EQ(p.masks(), std::vector<uint8_t>(11, 0));
    EXPECT_EQ(p.current().values[3], 9.0);
    // The attempt still counts as a change the page can undo.
    EXPECT_TRUE(p.page->isUndoEnabled());
}

TEST(MaskSmoothPageUndo, RestoresTheColumnsAsTheyWereWhenThePageOpened) {
    Page p(20);
    const std::string before = fittest::dataBytes(*p.doc);
    p.page->setFromText(QStringLiteral("0.5"));
    p.page->setToText(QStringLiteral("1.2"));
    p.page->setMask(true);
    p.page->maskAndSmooth();
    p.page->setSmooth(true);
    p.page->setFromText(QStringLiteral("0.2"));
    p.page->maskAndSmooth();
    // Two runs have changed the data, and undo must go back past both of them to the state at
    // opening.
    ASSERT_NE(fittest::dataBytes(*p.doc), before);

    p.page->undo();
    EXPECT_EQ(fittest::dataBytes(*p.doc), before);
    EXPECT_EQ(p.page->statusText(), QStringLiteral("Done."));
    // Undo clears dataChanged and sets a rescale request.
    EXPECT_EQ(p.doc->dataChanged, 0);
    EXPECT_EQ(p.doc->rescaleRequest, 1);
    EXPECT_FALSE(p.page->isUndoEnabled());
}

TEST(MaskSmoothPageUndo, PendingStatusCodeMakesUndoDoNothing) {
    Page p(20);
    p.page->setSmooth(true);
    p.page->maskAndSmooth();
    const std::string smoothed = fittest::dataBytes(*p.doc);
    // A non-zero code in the host status record makes undo leave the data, dataChanged and the
    // undo button as they were after smoothing.
    p.env.host.status().code = 1;
    p.page->undo();
    EXPECT_EQ(fittest::dataBytes(*p.doc), smoothed);
    EXPECT_EQ(p.doc->dataChanged, 1);
    EXPECT_TRUE(p.page->isUndoEnabled());
}

TEST(MaskSmoothPage, IgnoredWhileBusy) {
    Page p(20);
    p.doc->busy = 1;
    p.page->setSmooth(true);
    p.page->maskAndSmooth();
    // Row 5 keeps 25, so nothing was smoothed; busy is cleared afterwards.
    EXPECT_EQ(p.current().values[5], 25.0);
    p.doc->busy = 0;
}

}  // namespace

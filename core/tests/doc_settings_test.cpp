// The document's analysis settings in the administration block's reserved
// bytes: defaults for documents without them, a round trip through a saved
// document, and damaged values that never reach the fit.
#include "core/doc_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstring>

#include "core/doc_data.h"
#include "core/doc_file.h"
#include "core/document.h"
#include "doc_test_support.h"

namespace {

// Builds settings that differ from the defaults in every field the tests check: a positive area, a
// nonzero irradiance, relative weighting, and bounds on parameters 3 and 6 (bits 3 and 6 of
// boundsSet), each with its lower bound below its upper bound.
DocSettings sample() {
    DocSettings s;
    s.area = 25.5;
    s.irradiance = 800;
    s.weighting = FitWeighting::Relative;
    s.boundsSet = (1u << 3) | (1u << 6);
    s.lower[3] = 1;
    s.upper[3] = 2;
    s.lower[6] = 0;
    s.upper[6] = 1.5;
    return s;
}

TEST(DocSettings, DefaultsLeaveTheBytesZero) {
    doc_data_t d{};
    EXPECT_EQ(readDocSettings(d), DocSettings{});
    // The reserved bytes are filled with 0x5A first. Writing the defaults must then clear all 144
    // of them, so a block holding default settings is byte for byte the same as one that never
    // held settings.
    std::memset(d.reserved0, 0x5A, sizeof d.reserved0);
    writeDocSettings(d, DocSettings{});
    for (size_t k = 0; k < 144; ++k) EXPECT_EQ(d.reserved0[k], 0) << k;
    writeDocSettings(d, sample());
    EXPECT_EQ(readDocSettings(d), sample());
    // Non-default settings start the block with the four bytes "JMS1", which the test checks
    // directly.
    EXPECT_EQ(std::memcmp(d.reserved0, "JMS1", 4), 0);
}

TEST(DocSettings, SurviveASavedDocument) {
    docfixture::DocEnvironment env;
    auto doc = env.newDocument();
    ASSERT_TRUE(doc);
    // The settings go through writeDocumentFile and Document::onOpenDocument into a second
    // Document. They must come back equal to the sample.
    writeDocSettings(*doc->data(), sample());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ivm"));
    ASSERT_EQ(writeDocumentFile(path, doc->data(), &doc->graph()), 1);
    auto reopened = std::make_unique<Document>(env.host);
    ASSERT_TRUE(reopened->onOpenDocument(path));
    EXPECT_EQ(readDocSettings(*reopened->data()), sample());
}

// Each case spoils one field of an otherwise valid sample, for example lower[3] = 3 above upper[3]
// = 2. readDocSettings must then return the full defaults, not the sample with only the bad field
// reset.
TEST(DocSettings, DamagedValuesGiveTheDefaults) {
    struct Case {
        const char* what;
        void (*damage)(DocSettings&);
    } const cases[] = {
        {"negative area", [](DocSettings& s) { s.area = -1; }},
        {"NaN area", [](DocSettings& s) { s.area = std::nan(""); }},
        {"no irradiance", [](DocSettings& s) { s.irradiance = 0; }},
        {"weighting 2", [](DocSettings& s) { s.weighting = FitWeighting(2); }},
        {"crossed bounds", [](DocSettings& s) { s.lower[3] = 3; }},
        {"infinite bound", [](DocSettings& s) { s.upper[6] = INFINITY; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc_data_t d{};
        DocSettings s = sample();
        c.damage(s);
        writeDocSettings(d, s);
        EXPECT_EQ(readDocSettings(d), DocSettings{});
    }
}

}  // namespace

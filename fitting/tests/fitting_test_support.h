#pragma once
// Shared by the fitting tests: a host with the built-in defaults, a recording
// user interface installed as the thread's output log (its time-stamped lines
// clear the host's status code, as the application's do), documents filled
// with characteristics, and a byte-level picture of a document's data.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/tests/doc_test_support.h"
#include "fitting/fitting_session.h"
#include "libmath/ml_model.h"
#include "libmath/ml_number.h"

namespace fittest {

// A host with the built-in defaults, a recording user interface and the
// thread's output log, for one test.
using Environment = docfixture::DocEnvironment;

// The example measurement in a new document, with the fit defaults and a graph
// of 800 x 600 pixels.
struct ExampleFixture {
    Environment env;
    FitDefaults defaults;
    std::unique_ptr<Document> doc = env.newDocument();

    ExampleFixture();
    fit_t& fit() { return doc->data()->fits[0]; }
};

// Sets a column to the given values, mask bytes 0 and status byte 0.
inline void setColumn(vector_t& column, const std::vector<double>& values) {
    ml_status st;
    ml_status_reset(st);
    const int n = static_cast<int>(values.size());
    if (column.count > n) ml_vector_rem(&column, n, column.count - 1, st);
    while (column.count < n) ml_vector_add(&column, 0.0, st);
    for (int i = 0; i < n; ++i) {
        column.values[i] = values[i];
        column.masks[i] = 0;
    }
    column.status = 0;
}

// Puts a measured characteristic into the document's data columns.
inline void setData(Document& doc, const std::vector<double>& v, const std::vector<double>& i) {
    setColumn(doc.data()->data[0], v);
    setColumn(doc.data()->data[1], i);
}

// The two columns of a whitespace-separated text file with a title row.
inline bool readTable(const std::string& path, std::vector<double>& v, std::vector<double>& i) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        double a, b;
        if (row >> a >> b) {
            v.push_back(a);
            i.push_back(b);
        }
    }
    return !v.empty();
}

// The example measurement (26 points of an illuminated cell at 33 °C).
inline bool loadExample(Document& doc) {
    std::vector<double> v, i;
    if (!readTable(std::string(JM_SHARED_DATA_DIR) + "/rtc-france-33C.txt", v, i)) return false;
    setData(doc, v, i);
    return true;
}

inline ExampleFixture::ExampleFixture() {
    EXPECT_TRUE(loadExample(*doc));
    doc->graph().image.width_px = 800;
    doc->graph().image.height_px = 600;
}

// A characteristic of the two-diode model (id 82) at n voltages from v0 to v1.
inline void modelCurve(int n, double v0, double v1, const double params[7], double t,
                       std::vector<double>& v, std::vector<double>& i) {
    v.clear();
    i.clear();
    for (int k = 0; k < n; ++k) {
        const double x = v0 + k * (v1 - v0) / (n - 1);
        double p[8] = {params[0], params[1], params[2], params[3],
                       params[4], params[5], params[6], 0};
        double e[8] = {x, t, -10, 10, 0, 0, 0, 0};
        v.push_back(x);
        i.push_back(ml_model_value(ML_MODEL_TWO_DIODE, p, 7, e, x));
    }
}

// Everything of a document's data record that a restore must bring back, as
// bytes: each column's stored header, values and masks, the statistics and the
// fit records, the note.
inline std::string dataBytes(const Document& doc) {
    const doc_data_t& d = *doc.data();
    std::string out;
    auto add = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    add(&d.data_count, sizeof d.data_count);
    add(&d.fit_count, sizeof d.fit_count);
    add(&d.next_id, sizeof d.next_id);
    auto column = [&](const vector_t& c) {
        uint8_t header[ML_VECTOR_HEADER_SIZE];
        ml_vector_store_header(c, header);
        add(header, sizeof header);
        if (c.values) add(c.values, sizeof(double) * size_t(c.count));
        if (c.masks) add(c.masks, size_t(c.count));
    };
    for (int k = 0; k < d.data_count; ++k) column(d.data[k]);
    for (int k = 0; k < d.fit_count; ++k) column(d.fit[k]);
    add(d.stats, sizeof d.stats);
    add(d.fits, sizeof d.fits);
    add(d.note, sizeof d.note);
    return out;
}

inline QString qs(const char16_t* text) {
    return QString::fromStdU16String(std::u16string(text));
}

}  // namespace fittest

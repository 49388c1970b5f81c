#pragma once
// Doubles and helpers shared by the libplot tests.

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "libmath/ml_number.h"
#include "libmath/ml_vector.h"
#include "libplot/pl_plot.h"
#include "libplot/tests/pl_recording_surface.h"

namespace pltest {

// The drawing surface of the tests (fonts counted, calls recorded).
using FakeSurface = RecordingSurface;

// A column record that releases itself.
struct Column {
    vector_t v{};
    Column(int id, uint8_t role, std::initializer_list<double> values,
           std::initializer_list<uint8_t> masks = {}, const char16_t* label = u"") {
        std::vector<double> vals(values);
        std::vector<uint8_t> m(masks);
        init(id, role, vals, m, label);
    }
    Column(int id, uint8_t role, const std::vector<double>& values,
           const std::vector<uint8_t>& masks = {}, const char16_t* label = u"") {
        init(id, role, values, masks, label);
    }
    // (ml_status_init is not used here: it also resets the process-wide number formats.)
    ~Column() {
        ml_status st{};
        ml_vector_delete(&v, st);
    }
    Column(const Column&) = delete;
    Column& operator=(const Column&) = delete;

private:
    void init(int id, uint8_t role, const std::vector<double>& values,
              const std::vector<uint8_t>& masks, const char16_t* label) {
        ml_status st{};
        ml_vector_create(&v, static_cast<int>(values.size()), id, u"A", st);
        v.role = role;
        v.status = 0xFF;
        ml_vector_set_text(v.label, ML_VECTOR_LABEL_LEN, label);
        for (size_t i = 0; i < values.size(); ++i) v.values[i] = values[i];
        std::memset(v.masks, 0, values.size());
        for (size_t i = 0; i < masks.size() && i < values.size(); ++i) v.masks[i] = masks[i];
    }
};

// A graph with the defaults set.
inline std::unique_ptr<pl_graph> defaultGraph() {
    auto g = std::make_unique<pl_graph>();
    pl_set_defaults(g.get());
    return g;
}

// Values 0, 1, ..., n-1 scaled and shifted.
inline std::vector<double> ramp(int n, double first, double step) {
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = first + step * i;
    return v;
}

}  // namespace pltest

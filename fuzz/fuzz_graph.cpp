// Fuzz target: drawing a graph record read from a file (a document's graph
// section, "plotdef.par"). The input is the stored record (35616 bytes; a
// shorter input replaces the start of the default record). It is read as the
// readers read it, given the two curves of a document, drawn as a graph window
// of two sizes draws it, and copied for saving.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "libplot/pl_plot.h"

namespace {

// A document's data and fit columns: voltage and current.
struct Columns {
    vector_t v{}, i{}, fv{}, fi{};
    Columns() {
        make(v, 26, 1, ML_ROLE_X, [](int k) { return -0.2 + 0.03 * k; });
        make(i, 26, 2, ML_ROLE_Y, [](int k) { return -0.76 + 1e-9 * std::exp(k * 0.8); });
        make(fv, 64, 4, ML_ROLE_X, [](int k) { return -0.2 + 0.012 * k; });
        make(fi, 64, 3, ML_ROLE_Y, [](int k) { return -0.76 + 1e-9 * std::exp(k * 0.32); });
    }
    template <class F>
    static void make(vector_t& c, int n, int id, uint8_t role, F value) {
        ml_status status{};
        ml_vector_create(&c, n, id, u"", status);
        c.role = role;
        for (int k = 0; k < n; ++k) {
            c.values[k] = value(k);
            c.masks[k] = k % 7 == 3 ? 1 : 0;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Columns columns;
    static const auto defaults = [] {
        auto g = std::make_unique<pl_graph>();
        pl_set_defaults(g.get());
        return g;
    }();

    auto graph = std::make_unique<pl_graph>();
    std::memcpy(pl_image_bytes(graph->image), pl_image_bytes(defaults->image), PL_PLOT_SIZE);
    std::memcpy(pl_image_bytes(graph->image), data, std::min<size_t>(size, PL_PLOT_SIZE));
    pl_clear_runtime(graph.get());
    if (pl_validate(graph.get(), PL_VALIDATE_RESET) != 0) return 0;
    graph->image.invalid = 0;
    pl_curve_add(graph.get(), &columns.v, &columns.i);
    pl_curve_add(graph.get(), &columns.fv, &columns.fi);

    fuzz::drawAsWindow(*graph, 800, 600);
    fuzz::drawAsWindow(*graph, 97, 61);

    auto copy = std::make_unique<pl_graph>();
    pl_copy(copy.get(), graph.get());
    pl_validate(copy.get(), PL_VALIDATE_RESET);
    pl_clear_runtime(graph.get());
    return 0;
}

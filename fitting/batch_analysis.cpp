/*
 * Runs the analysis of many files on a pool of threads and turns each result into one CSV line.
 * Workers take file indices from a shared atomic counter and build each row outside the lock. They
 * then store the row under a mutex, where flush passes to writeRow every row that continues the
 * unbroken run from the first unwritten index; rows of later files wait in their slots until the
 * gap closes. After all workers return, rows still stuck behind a gap are written in file order,
 * skipping missing files; this can only happen when the stop flag ended the workers early.
 */
#include "fitting/batch_analysis.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Non-finite values become nan, inf or -inf; others use %.17g, whose 17 significant digits read
// back as the same double (0.1 gives 0.10000000000000001).
std::string number(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string field(const QString& text) {
    const std::string s = text.toStdString();
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string quoted = "\"";
    // Each quote is doubled inside the enclosing quotes, so a"b,c becomes "a""b,c".
    for (char c : s) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

// The names must stay in the order batchCsvRow adds its cells: 30 columns, or 32 with area.
std::string batchCsvHeader(bool area) {
    return std::string(
               "file,outcome,ISC (A),VOC (V),IM (A),VM (V),PM (W),FF (%),fitISC (A),RP (Ohm),"
               "IS1 (A),n1,IS2 (A),n2,RS (Ohm),chi,iterations,status,model,cells,T (K),"
               "converged,rmse (A),sISC (A),sRP (Ohm),sIS1 (A),sn1,sIS2 (A),sn2,sRS (Ohm)") +
           (area ? ",Jsc (mA/cm2),efficiency (%)" : "");
}

std::string batchCsvRow(const QString& file, const AnalysisResult& r, bool area) {
    std::string row = field(file);
    auto add = [&row](const std::string& value) {
        row.push_back(',');
        row.append(value);
    };
    // An unopened file gets seven empty cells (outcome and the six figures), so the later columns
    // keep their positions.
    if (r.opened) {
        const PvPerformance& p = r.performance;
        add(std::to_string(p.outcome));
        for (double v : {p.isc, p.voc, p.im, p.vm, p.pm, p.ff}) add(number(v));
    } else {
        for (int k = 0; k < 7; ++k) add(std::string());
    }
    // A parameter the model does not have (IS2, n2 and RS of the classic fit)
    // gets an empty cell, not the value that happens to be in the record.
    auto parameter = [&](int k, double value) {
        // Index k follows the header order fitISC, RP, IS1, n1, IS2, n2, RS; a fit that did not
        // finish leaves all seven cells empty.
        add(r.fitDone && isParameterUsed(r.model, k) ? number(value) : std::string());
    };
    for (int k = 0; k < 7; ++k) parameter(k, r.fit.params[k]);
    if (r.fitDone) {
        add(number(r.fit.chi));
        add(std::to_string(r.fit.iterations));
    } else {
        add(std::string());
        add(std::string());
    }
    // QString::simplified trims and collapses runs of whitespace, so a multi-line message stays on
    // one CSV line; field then quotes it if it holds commas or quotes.
    add(field((r.failure.isEmpty() ? r.status : r.failure).simplified()));
    if (r.sessionOpened) {
        add(fitModelName(r.model).toStdString());
        add(number(cellsOf(r.fit)));
        add(number(r.fit.extra[1]));
        // A fit that did not finish and one that did not converge both write false.
        add(r.fitDone && r.converged ? "true" : "false");
        add(r.fitDone ? number(r.rmse) : std::string());
    } else {
        for (int k = 0; k < 5; ++k) add(std::string());
    }
    // The standard errors reuse the parameter rule: a held parameter (free flag clear) gets 0
    // rather than its recorded error, and a parameter the model lacks stays empty.
    for (int k = 0; k < 7; ++k) parameter(k, r.fit.free_flags[k] ? r.fit.errors[k] : 0.0);
    if (area) {
        const bool figures = r.figures.valid && r.figures.hasArea;
        add(figures ? number(r.figures.jsc) : std::string());
        add(figures ? number(r.figures.efficiency) : std::string());
    }
    return row;
}

BatchOutcome runBatch(const QStringList& files, const AnalysisOptions& options, int jobs,
                      const std::function<void(const std::string&)>& writeRow,
                      const std::function<void(int done, int total)>& progress,
                      const std::atomic<bool>* stop) {
    BatchOutcome outcome;
    const int total = int(files.size());
    outcome.files = total;
    // One slot per file; a filled slot is a row that has been analysed but not yet written, and
    // flush empties it once it is written.
    std::vector<std::optional<std::string>> rows(static_cast<size_t>(total));
    std::vector<char> succeeded(static_cast<size_t>(total), 0);
    // fetch_add hands each index to exactly one worker without the lock; it can run past total,
    // and that ends the worker.
    std::atomic<int> next{0};
    std::mutex mutex;  // guards rows, the writing position and the counters
    int nextToWrite = 0;
    int done = 0;

    // Writes the rows that are ready, in order.
    auto flush = [&] {
        // Example: with rows 0 and 2 stored and row 1 still running, only row 0 is written; when
        // row 1 arrives, this loop writes 1 and then 2.
        while (nextToWrite < total && rows[size_t(nextToWrite)]) {
            if (writeRow) writeRow(*rows[size_t(nextToWrite)]);
            ++outcome.written;
            outcome.succeeded += succeeded[size_t(nextToWrite)];
            rows[size_t(nextToWrite)].reset();
            ++nextToWrite;
        }
    };

    auto worker = [&] {
        for (;;) {
            if (stop && stop->load()) return;
            const int index = next.fetch_add(1);
            if (index >= total) return;
            const QString& file = files[index];
            // The analysis and its row text are built without the lock, so files run in parallel;
            // only storing, writing and counting are serialised.
            const AnalysisResult result = runAnalysis(file, options);
            std::string row = batchCsvRow(file, result, options.area.has_value());
            std::lock_guard<std::mutex> lock(mutex);
            rows[size_t(index)] = std::move(row);
            // A row counts as succeeded only when the fit finished and no failure message was
            // recorded.
            succeeded[size_t(index)] = result.fitDone && result.failure.isEmpty() ? 1 : 0;
            flush();
            ++done;
            // progress also runs under the lock, so done rises by one per call and calls never
            // overlap.
            if (progress) progress(done, total);
        }
    };

    // The calling thread is one of the workers, so threads - 1 extra threads start. With jobs 4
    // and 2 files, one extra thread runs; with no files, or jobs below 1, the caller alone runs
    // the loop.
    const int threads = std::max(1, std::min(jobs, total));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();

    // Interrupted: the files that did run still get their rows, in order.
    std::lock_guard<std::mutex> lock(mutex);
    // This loop starts at the first unwritten slot, writes filled slots that follow a gap and
    // skips empty ones. Without a stop every slot was already flushed, so nextToWrite equals total
    // and the loop does nothing.
    for (int k = nextToWrite; k < total; ++k) {
        if (!rows[size_t(k)]) continue;
        if (writeRow) writeRow(*rows[size_t(k)]);
        ++outcome.written;
        outcome.succeeded += succeeded[size_t(k)];
    }
    // The flag comes from the count of written rows, so a stop raised after the last file had
    // started still reports not interrupted.
    outcome.interrupted = outcome.written < total;
    return outcome;
}

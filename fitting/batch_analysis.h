#pragma once
// Batch analysis: runAnalysis on many files in parallel threads, one CSV row
// per file, written in the order of the files. Every file runs with its own
// application state, so a row is exactly what one analysis of that file gives.
//
// CSV (RFC 4180 quoting, "\n" line ends, numbers with 17 significant digits):
//   file,outcome,ISC (A),VOC (V),IM (A),VM (V),PM (W),FF (%),fitISC (A),RP (Ohm),
//   IS1 (A),n1,IS2 (A),n2,RS (Ohm),chi,iterations,status,model,cells,T (K),
//   converged,rmse (A),sISC (A),sRP (Ohm),sIS1 (A),sn1,sIS2 (A),sn2,sRS (Ohm)
// outcome is the PV evaluation's outcome (0 = success); the fitted values
// (fitISC .. iterations) are those of a fit that ran to its end and empty
// otherwise, and empty for a parameter the model does not have; status is the
// failure's message (also a fit stopped at the iteration limit, or far from
// its data), else the engine's last message; converged is true only for a fit
// that ended normally; the s... columns are standard errors (0 for held
// parameters); with an area, the current density and efficiency of the key
// figures (pv_figures.h). A file that cannot be opened has only its name and
// status ("Cannot open file." when it is missing or unreadable).

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <string>

#include "fitting/analysis_job.h"

// The header line (without its line end); with `area` the two columns
// "Jsc (mA/cm2)" and "efficiency (%)" follow.
std::string batchCsvHeader(bool area = false);
// The row of one file (without its line end).
std::string batchCsvRow(const QString& file, const AnalysisResult& result, bool area = false);

struct BatchOutcome {
    int files = 0;      //!< files given
    int written = 0;    //!< rows written
    int succeeded = 0;  //!< rows of a successful fit
    bool interrupted = false;
};

// Analyses `files` on `jobs` threads (at least 1). Each finished row is passed
// to `writeRow` (one whole line without its line end) in the order of the
// files, from one thread at a time; `progress` (may be empty) is called after
// each file with the number done so far. When `stop` becomes true no further
// file is started; the rows of the files already analysed are still written,
// in order, skipping the files that were not run.
BatchOutcome runBatch(const QStringList& files, const AnalysisOptions& options, int jobs,
                      const std::function<void(const std::string&)>& writeRow,
                      const std::function<void(int done, int total)>& progress,
                      const std::atomic<bool>* stop);

#pragma once
// The options that `analyse` and `batch` share, and the JSON forms of their
// results: PERF {"outcome", "isc", "voc", "im", "vm", "pm", "ff", "scIndex",
// "ocIndex", "mpIndex"}.

#include <string>
#include <vector>

#include "cli/cli.h"
#include "fitting/analysis_job.h"
#include "fitting/pv_performance.h"

namespace cli {

// The value options and flags of the analysis (import, session, graph).
extern const std::vector<std::string> kAnalysisValueOptions;
extern const std::vector<std::string> kAnalysisFlags;

// The help text of those options (for both commands' --help).
extern const char kAnalysisOptionsHelp[];

// Reads the analysis options; UsageError on a malformed value. Numbers are
// checked here and handed to the boxes as the user wrote them.
AnalysisOptions parseAnalysisOptions(const Args& args);

// "WxH" with each side 1..32767; UsageError otherwise.
void parseSize(const std::string& text, int& width, int& height);

void writePerformance(Json& json, const PvPerformance& performance);

// The keys that say what was fitted and how far it can be trusted: "model",
// "cells", "converged", "warning", "errors", "used", "is300".
void writeFitOutcome(Json& json, const AnalysisResult& result);

// The JSON object of `analyse --json` (keys as its --help lists them).
void writeAnalysisJson(Json& json, const AnalysisResult& result);

// A program message for standard error: line ends inside become "\n", the
// last one goes.
std::string messageText(const QString& message);

}  // namespace cli

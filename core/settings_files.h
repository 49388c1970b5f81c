#pragma once
// The two settings files of the per-user settings folder: "options.par" (the
// 1408-byte settings block) and "plotdef.par" (the 35616-byte default graph).
// Files that are missing, of another size or invalid are ignored in favour of
// the defaults; writing fails silently (the functions say whether it worked).
// Nothing here shows or logs anything. An empty folder stands for none: the
// defaults are kept and nothing is written.

#include <QString>

#include "core/app_options.h"
#include "libmath/ml_status.h"
#include "libplot/pl_plot.h"

inline constexpr char APP_OPTIONS_FILE[] = "options.par";
inline constexpr char APP_GRAPH_FILE[] = "plotdef.par";
inline constexpr char APP_SETTINGS_FOLDER_NAME[] = "Junctiometer";

// The per-user settings folder: the XDG configuration folder followed by
// "Junctiometer" (normally ~/.config/Junctiometer).
QString defaultSettingsFolder();

// Creates the folder when it is missing. True when it exists afterwards.
bool ensureSettingsFolder(const QString& folder);

// loadSettings: the defaults, then "options.par" of `folder` read over them when
// it is exactly 1408 bytes long, then the checks:
//   - a number of rows of 0 puts the import settings back to their defaults;
//     rows to skip becomes 0 and the import-dialog flag 1 in any case;
//   - a delimiter other than tab, semicolon and space becomes tab;
//   - a tolerance (relative tolerance) outside [2.220446049250313e-15, 1]
//     (NaN included) is replaced by the status record's; otherwise the status
//     record takes it;
//   - a damping outside [1e-12, 1e12] becomes 10;
//   - iterations outside [1, 512] are replaced by the status record's
//     iteration limit; otherwise the status record takes them;
//   - the console font's face is cut to its field and its object slot zeroed.
// Returns true when the file was read.
bool loadSettingsFile(const QString& folder, app_options_t& options, ml_status& status);

// saveSettings: writes the 1408 bytes whole to "options.par" of `folder`,
// replacing the file only once the new one is complete. True when written.
bool saveSettingsFile(const QString& folder, const app_options_t& options);

// loadDefaultGraph: `graph` gets the built-in defaults (pl_set_defaults); then,
// when "plotdef.par" of `folder` is exactly 35616 bytes long, the record read
// from it replaces them if pl_validate in reset mode accepts it (no library
// error, not marked invalid). Returns true when the file's graph was taken.
bool loadDefaultGraphFile(const QString& folder, pl_graph& graph);

// The changes saveDefaultGraph makes to the default graph before writing it:
// no run-time references (so no column references of the curve slots and no
// font objects), no curves (count and active curve 0), no text annotations
// (texts emptied, count 0), and
// one vertical and one horizontal reference line: the first of each shown,
// width 2, at position 0, in the bottom axis's minor-grid colour.
void prepareDefaultGraph(pl_graph& graph);

// saveDefaultGraph: prepareDefaultGraph, then the 35616 bytes to "plotdef.par"
// of `folder`. True when written.
bool saveDefaultGraphFile(const QString& folder, pl_graph& graph);

#pragma once
// The headless user interface of the commands that work on documents: a
// recording UiServices (a main window that "exists and is shown", so that the
// output log is kept; message boxes recorded, questions answered Cancel) and
// the output log installed for the calling thread. A failure is printed as the
// text of the last message box: the program's own message, without its time
// stamp and trailing line end.

#include <string>

#include "core/output.h"
#include "core/recording_services.h"
#include "libmath/ml_number.h"

namespace cli {

class DocSession {
public:
    // `status` is the status record whose code a time-stamped line clears.
    explicit DocSession(ml_status* status) : m_log(&m_ui, status), m_scope(&m_log) {}

    RecordingServices& ui() { return m_ui; }
    OutputLog& log() { return m_log; }

    // The last message shown in a box (UTF-8), empty when none was shown.
    std::string failureText() const {
        if (m_ui.messageBoxes.empty()) return {};
        return m_ui.messageBoxes.back().text.toStdString();
    }

private:
    RecordingServices m_ui;
    OutputLog m_log;
    ScopedOutputLog m_scope;
};

}  // namespace cli

/*
 * Keeps the libmath process-wide settings: the trace switch and the pump hook as atomics, and the
 * two number formats behind a mutex. It also provides the helpers that reset status records and
 * write their bounded, zero-terminated messages. ml_status_fail is the single place where error
 * text gets its optional trace tag.
 */
#include "libmath/ml_status.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Read by every failing or succeeding routine when it decides whether to append a tag.
std::atomic<int> g_trace{0};
std::atomic<ml_pump_hook> g_pump{nullptr};

// Both format strings share one mutex, so a reader never sees a half-written format.
struct Formats {
    std::mutex mutex;
    std::u16string fixed = u"%.9f";
    std::u16string sci = u"%.5e";
};

// The function-local static is created on first use, including first use from any thread.
Formats& formats() {
    static Formats f;
    return f;
}

// Keeps at most ML_FORMAT_CAPACITY - 1 = 32 characters, so the format fits a 33-unit buffer with
// its terminator.
std::u16string cutFormat(std::u16string_view format) {
    return std::u16string(format.substr(0, ML_FORMAT_CAPACITY - 1));
}

}  // namespace

void ml_status_reset(ml_status& status) {
    // Zeroing clears code, stop, progress and the whole message buffer before the nonzero defaults
    // are set.
    std::memset(&status, 0, sizeof status);
    status.show_progress = 1;
    status.echo = 0;
    status.iteration_limit = 256;
    status.tolerance = 1e-9;
    status.rel_tolerance = 0.001;
}

// The trace switch and formats are process-wide, so this affects every other record and thread,
// not just `status`.
void ml_status_init(ml_status& status) {
    ml_status_reset(status);
    g_trace = 0;
    Formats& f = formats();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.fixed = u"%.9f";
    f.sci = u"%.5e";
}

// Text longer than 255 units is cut, and a terminator is always written after the copied part.
void ml_status_set_message(ml_status& status, std::u16string_view text) {
    size_t n = std::min<size_t>(text.size(), ML_MESSAGE_CAPACITY - 1);
    std::copy_n(text.data(), n, status.message);
    status.message[n] = u'\0';
}

// Stops at the capacity even when no terminator is found.
std::u16string ml_status_message(const ml_status& status) {
    size_t n = 0;
    while (n < ML_MESSAGE_CAPACITY && status.message[n] != u'\0') ++n;
    return std::u16string(status.message, n);
}

// Sets code 1 itself, so callers need not have entered the convention first.
void ml_status_fail(ml_status& status, std::u16string_view text, std::u16string_view tag) {
    status.code = 1;
    std::u16string message(text);
    if (g_trace != 0 && !tag.empty()) {
        message += u"   [";
        message += tag;
        message += u"]";
    }
    ml_status_set_message(status, message);
}

int ml_trace() {
    return g_trace;
}
void ml_set_trace(int on) {
    g_trace = on;
}

std::u16string ml_fixed_format() {
    Formats& f = formats();
    std::lock_guard<std::mutex> lock(f.mutex);
    return f.fixed;
}

std::u16string ml_sci_format() {
    Formats& f = formats();
    std::lock_guard<std::mutex> lock(f.mutex);
    return f.sci;
}

void ml_set_fixed_format(std::u16string_view format) {
    Formats& f = formats();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.fixed = cutFormat(format);
}

void ml_set_sci_format(std::u16string_view format) {
    Formats& f = formats();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.sci = cutFormat(format);
}

// Loads the hook once, so a hook replaced between the test and the call is never called as null.
void ml_pump_messages() {
    if (ml_pump_hook hook = g_pump.load()) hook();
}

void ml_set_pump_hook(ml_pump_hook hook) {
    g_pump = hook;
}

#pragma once
// The libmath status record, the process-wide number formats and trace switch,
// and the message-pump hook.
//
// Status convention of every routine that takes an ml_status:
//   1. If status.code is already nonzero, return at once and change nothing.
//   2. Set status.code to 1.
//   3. On success set it back to 0; on failure leave it at 1 and put the error
//      text into status.message (followed by the routine's tag when the trace
//      switch is on; the combined text is cut at 255 characters).
// Callers clear the code before a call, or before a series of calls that must
// all succeed, and test it afterwards.

#include <cstdint>
#include <string>

// Capacity of ml_status::message in UTF-16 units (255 characters and the terminator).
inline constexpr int ML_MESSAGE_CAPACITY = 256;
// Capacity of a number format (at most 32 characters and the terminator).
inline constexpr int ML_FORMAT_CAPACITY = 33;

struct ml_status {
    int32_t code;      //!< 0 = no error pending; nonzero = an error is pending
    int32_t stop;      //!< 1 = stop request for the fitting routine
    int32_t progress;  //!< progress value (100 while a progress line is written)
    char16_t message[ML_MESSAGE_CAPACITY];  //!< last error or progress text, zero-terminated
    uint8_t show_progress;                  //!< long routines write progress lines when set (1)
    uint8_t echo;             //!< progress lines also go to standard output when set (0)
    int32_t iteration_limit;  //!< iteration limit of fit and equation solver (256)
    double tolerance;         //!< convergence tolerance (1e-9)
    double rel_tolerance;     //!< relative tolerance of fitting options and console (0.001)
};

// Sets the record to its initial values (code 0, stop 0, progress 0, empty
// message, show progress 1, echo 0, 256 iterations, tolerance 1e-9, relative
// tolerance 0.001), turns the libmath trace switch off and resets the number
// formats to "%.9f" and "%.5e".
void ml_status_init(ml_status& status);

// Sets the record alone to its initial values; the trace switch and the number
// formats are left as they are (for records that a routine keeps for itself).
void ml_status_reset(ml_status& status);

// Replaces the message by `text` (cut at 255 characters).
void ml_status_set_message(ml_status& status, std::u16string_view text);
// The message as a string.
std::u16string ml_status_message(const ml_status& status);

// Fails a routine by the convention: code 1, message = text, and "   [tag]"
// appended when the libmath trace switch is on. `tag` is the routine's name.
void ml_status_fail(ml_status& status, std::u16string_view text, std::u16string_view tag);

// The libmath trace switch (0 at start; the program never turns it on).
int ml_trace();
void ml_set_trace(int on);

// Process-wide number formats used by ml_number_to_text: fixed ("%.9f" at start)
// and scientific ("%.5e"). Setting copies at most 32 characters. Access is
// thread-safe.
std::u16string ml_fixed_format();
std::u16string ml_sci_format();
void ml_set_fixed_format(std::u16string_view format);
void ml_set_sci_format(std::u16string_view format);

// Dispatches the calling thread's pending window messages. Long loops call it so
// that windows stay responsive and a stop request can arrive. libmath itself has
// no windows: it calls the hook that the GUI installs (none by default).
void ml_pump_messages();
using ml_pump_hook = void (*)();
void ml_set_pump_hook(ml_pump_hook hook);

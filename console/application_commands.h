#pragma once
// What the line interpreter asks of the application: the three application
// commands a console line can issue, and the news that the display formats
// changed. The shell implements it on the main window; the command line and
// tests with small classes of their own.

#include <QString>

class ApplicationCommands {
public:
    virtual ~ApplicationCommands() = default;

    // "exit" / "quit": end the program as File > Exit does.
    virtual void exitApplication() = 0;
    // "save": File > Save of the active document.
    virtual void saveDocument() = 0;
    // "new": File > New.
    virtual void newDocument() = 0;

    // "format long" / "format short" changed the fixed and scientific display
    // formats; the application hands them on to libmath's process-wide number
    // formats (ml_set_fixed_format, ml_set_sci_format) so that every other number
    // text follows. Nothing by default.
    virtual void displayFormatsChanged(const QString& fixed, const QString& scientific) {
        (void)fixed;
        (void)scientific;
    }
};

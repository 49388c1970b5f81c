/*
 * One high-resolution QPrinter, made on first call, lasting the whole run.
 */
#include "platform/widgets/shared_printer.h"

#include <QPrinter>

QPrinter& sharedPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

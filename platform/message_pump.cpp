#include "platform/message_pump.h"

#include <QCoreApplication>
#include <QThread>

#include "libmath/ml_status.h"

namespace {

// Only the user-interface thread dispatches window events; a library loop on
// another thread (the command line's parallel jobs) pumps nothing.
void pumpPendingEvents() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

}  // namespace

void installMessagePump() {
    ml_set_pump_hook(&pumpPendingEvents);
}

void removeMessagePump() {
    ml_set_pump_hook(nullptr);
}

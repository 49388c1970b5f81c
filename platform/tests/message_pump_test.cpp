/*
 * Checks that ml_pump_messages dispatches pending Qt events only while the pump is installed, and
 * only on the thread that runs the application.
 */
#include "platform/message_pump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <thread>

#include "libmath/ml_status.h"

namespace {

// The pump needs an application object; one per test executable.
QCoreApplication& application() {
    // Static, because QCoreApplication keeps references to argc and argv, so they must outlive
    // every test.
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

TEST(MessagePump, DispatchesPendingEventsOnlyWhileInstalled) {
    application();
    int delivered = 0;
    // A zero-delay timer posts an event that only an event dispatch delivers.
    QTimer::singleShot(0, [&] { ++delivered; });

    removeMessagePump();
    ml_pump_messages();
    EXPECT_EQ(delivered, 0);

    installMessagePump();
    ml_pump_messages();
    EXPECT_EQ(delivered, 1);
    removeMessagePump();
}

TEST(MessagePump, PumpsNothingOnAnotherThread) {
    application();
    int delivered = 0;
    QTimer::singleShot(0, [&] { ++delivered; });
    installMessagePump();
    // The worker's call must not run the main thread's pending event; the later call on the main
    // thread does.
    std::thread worker([] { ml_pump_messages(); });
    worker.join();
    EXPECT_EQ(delivered, 0);
    ml_pump_messages();
    EXPECT_EQ(delivered, 1);
    removeMessagePump();
}

}  // namespace

#pragma once
// The message pump of long loops: libmath's ml_pump_messages dispatches the
// pending window events through this hook, so that windows repaint and a stop
// request can arrive while an import, a formula or a fit runs.

// Installs the hook (QCoreApplication::processEvents); idempotent.
void installMessagePump();
// Removes it: ml_pump_messages does nothing again.
void removeMessagePump();

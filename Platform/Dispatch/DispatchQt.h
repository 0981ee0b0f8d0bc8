#pragma once

// Makes the Qt GUI thread's event loop drain the main queue: the GUI thread becomes the main
// thread, and work submitted to the main queue posts an event to the application that drains it.
// dispatch_main_queue_run_until() then also processes Qt events between drains.
// Call it on the GUI thread after the QApplication (or QCoreApplication) has been made; the
// integration removes itself when the application object is destroyed. Calling it again is
// harmless. Answers false (and does nothing) without an application object or off its thread.
bool dispatchInstallQtMainQueueIntegration();

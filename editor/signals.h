// SIGTERM and SIGHUP (a desktop logging out, kill) brought into the Qt event
// loop: the handler only writes the signal's number into a pipe, and the loop
// reads it and calls the program's own ending there, where anything may run.
#pragma once

#include <functional>

// Installs the handlers once; OnEnd is called from the event loop for the
// first of the signals (later ones are ignored).
void WatchEndSignals(std::function<void()> OnEnd);

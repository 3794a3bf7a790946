// SIGTERM, SIGINT and SIGHUP (a logout, a terminal closed) end KivoIDE as a
// close without questions would: the main window stops what it started and
// the event loop ends. A second signal while that runs, or a shutdown that
// takes longer than a few seconds, ends the IDE at once, with the programs
// it started.
#pragma once

class TMainIDEForm;

namespace uConsoleSignals {
// The signals go to form from now on (nullptr: to nobody, the default action).
void EndFormOnSignal(TMainIDEForm* form);
}  // namespace uConsoleSignals

// SIGTERM, SIGINT and SIGHUP end the program as closing its windows would:
// every event loop ends, the open table's window is destroyed (its table
// closed and unlocked) and the program exits with status 0. Nothing is lost
// that a Close would keep, since every change is written at once.
#pragma once

namespace tblgui {

// Call once, after the QApplication exists. Does nothing on Windows.
void quitOnTerminationSignals();

}  // namespace tblgui

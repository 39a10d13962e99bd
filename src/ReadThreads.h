#pragma once
// The threads drawings are read on. Nothing waits for one while it reads: a
// read can block for good (a file system that hangs, a device that never
// answers), and the window must not. Yet a reading thread touches Qt (the
// fonts texts are measured with), and Qt keeps data for each such thread
// that it releases only as the thread ends; that must happen while the
// application object still exists. So every thread is joined: by the GUI
// thread once it has ended, never before, and at the program's end by
// DrawingReadsEnd, which waits a bounded time and says when one is hung.

#include <functional>

// Runs `work` on a thread of its own. False when no thread could be made
// (the system's limit on threads or memory); `work` has not run then.
bool StartReadThread(std::function<void()> work);

// True while some thread's work has not returned, a cancelled one included.
bool DrawingReadsRunning();

// Waits up to `ms` milliseconds for every reading thread to end completely,
// Qt's data for it released; false when one is still in a read that does not
// return. Only for the end of the program, once the window is gone, before
// the application object goes.
bool DrawingReadsEnd(int ms);

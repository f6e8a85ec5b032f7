// The body of the reading thread: checks that reading can start, opens the chosen camera, then
// grades frame after frame until the window asks it to stop or the camera fails.
#pragma once

class CVarkoDlg;

// 0 when it refused to start, 1 after a run (also one that ended on a camera fault).
int ReadingLoop(CVarkoDlg* dlg);

// The thread procedure: runs ReadingLoop and returns its result.
unsigned ReadingThreadProc(CVarkoDlg* dlg);

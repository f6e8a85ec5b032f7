// Demo mode: the bundled sheet template, its answer key and a series of camera frames, so that
// the program can be seen at work without a webcam.
#pragma once

#include <QString>

class CVarkoDlg;

// The folder holding the demo (frames/, sheet.jpg, sheet.jpg.dat, key.txt); empty when none.
QString FindDemoFolder();

// Makes every camera source play the demo frames. false with the reason in error.
bool UseDemoCamera(const QString& demoFolder, QString* error);

// Loads the demo template and its answer key into the window. false with the reason in error.
bool LoadDemoTemplate(CVarkoDlg& dlg, const QString& demoFolder, QString* error);

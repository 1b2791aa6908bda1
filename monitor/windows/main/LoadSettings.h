#pragma once

class frmMain;

// Reads every value of the settings key into the main window's globals
// (Module1::ReadSettings) and applies them to the window: tray icons, menu
// captions, graph series and colours, meter limits and the timer's period.
void LoadSettings(frmMain &form);

#pragma once

class frmMain;

// Reads every value of the settings key into Module1's globals, in its fixed
// order, and applies each group to the main window as soon as it is read.
void LoadSettings(frmMain &form);

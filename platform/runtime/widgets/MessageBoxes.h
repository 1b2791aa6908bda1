#pragma once

namespace vb {

// Makes QMessageBox windows the real message boxes of this program (see
// MessageBoxService::setReal); each windowed program calls it at start.
void installMessageBoxes();

} // namespace vb

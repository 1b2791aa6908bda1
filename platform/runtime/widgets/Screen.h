#pragma once

namespace vb {

// The primary screen's size in twips (Screen.Width, Screen.Height); 1024 by
// 768 pixels when there is no screen.
int ScreenWidth();
int ScreenHeight();

} // namespace vb

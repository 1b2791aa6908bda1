// A model source that reaches a window's header by a path relative to itself.
#include "../windows/main/Window.h"

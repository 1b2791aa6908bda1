#include "monitor/core/Module1.h"

namespace Module1 {

Globals &g()
{
    static Globals globals;
    return globals;
}

void reset() { g() = Globals{}; }

} // namespace Module1

/*
 * Hands the pad to glibc's malloc; does nothing under other C libraries.
 */
#include "Desktop/HeapGrowth.h"

#include <malloc.h>

namespace Tavrel::Ui::Desktop {

// The pad, 4194304, fits mallopt's int; failure is ignored.
void HeapGrowth::set()
{
#ifdef __GLIBC__
    (void)::mallopt(M_TOP_PAD, int(pad));
#endif
}

} // namespace Tavrel::Ui::Desktop

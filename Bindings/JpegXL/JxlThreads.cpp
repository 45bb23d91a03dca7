/*
 * Gives access to the thread-pool half of the binding that Jxl loads and owns.
 */
#include "Bindings/JpegXL/JxlThreads.h"

#include "Bindings/JpegXL/Jxl.h"

namespace Tavrel::Bindings::JpegXL {

bool JxlThreads::isLoaded()
{
    return Jxl::isLoaded();
}

const JxlThreadsFunctions &JxlThreads::functions()
{
    return Jxl::binding()->threads;
}

} // namespace Tavrel::Bindings::JpegXL

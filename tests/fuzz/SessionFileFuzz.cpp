// A saved session as the session service decodes it, and written back as it saves one.

#include "Shared/ApiExtensions.h"
#include "Shared/Models/AppState.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using Tavrel::Shared::ApiExtensions;
using Tavrel::Shared::Models::AppState;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureApplication();
    const QString text = QString::fromUtf8(Tavrel::Fuzz::bytes(data, size));
    const ApiExtensions::Decoded<AppState> decoded = ApiExtensions::decodeBody<AppState>(text.toUtf8());
    if (decoded.value)
        (void)Tavrel::Shared::Json::tryWrite(*decoded.value);
    return 0;
}

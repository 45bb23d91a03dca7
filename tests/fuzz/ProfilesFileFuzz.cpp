// The profiles file as the settings service decodes it: a list of profiles, nulls among them allowed.

#include "Shared/Json/Json.h"
#include "Shared/Models/ServerProfile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using Tavrel::Shared::Models::ServerProfile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureApplication();
    // The service reads the file as text first.
    const QString text = QString::fromUtf8(Tavrel::Fuzz::bytes(data, size));
    auto read = Tavrel::Shared::Json::read<QList<std::shared_ptr<ServerProfile>>>(text.toUtf8());
    if (read.ok()) {
        QList<std::shared_ptr<ServerProfile>> profiles = read.take();
        profiles.removeAll(nullptr);
        // Saved again as the service saves it.
        (void)Tavrel::Shared::Json::tryWrite(profiles);
    }
    return 0;
}

// The version text of the server and of the program's releases.

#include "Shared/Converters/VersionConverter.h"
#include "Shared/Models/Version.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QLatin1StringView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Tavrel::Shared::Converters::VersionConverter;
using Tavrel::Shared::Models::Version;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureApplication();
    const QByteArray input = Tavrel::Fuzz::bytes(data, size);
    const std::optional<Version> fromText = Version::parse(QString::fromUtf8(input));
    const std::optional<Version> fromLatin1 = Version::parse(QLatin1StringView(input));
    // A version reads back from its own text.
    if (fromText && Version::parse(fromText->toString()) != fromText)
        std::abort();
    // Both readings take only ASCII digits and dots.
    if (input.isValidUtf8() && fromLatin1 != fromText)
        std::abort();
    Version version;
    (void)VersionConverter::interpret(QString::fromUtf8(input), version);
    return 0;
}

// The Avif plug-in: its decoder's own probe and decode, then the Qt image handler the program reads through.

#include "Bindings/Avif/AvifDecoder.h"
#include "tests/fuzz/FuzzCodecs.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using Tavrel::Bindings::Avif::AvifDecoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureCodecs();
    const QByteArray bytes = Tavrel::Fuzz::bytes(data, size);
    (void)AvifDecoder::identify(bytes);
    (void)AvifDecoder::decode(bytes);
    Tavrel::Fuzz::readThroughImageLibrary(bytes, QByteArrayLiteral("avif"));
    return 0;
}

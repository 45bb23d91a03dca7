// The JpegXL plug-in: its decoder's own probe and decode, then the Qt image handler the program reads through.

#include "Bindings/JpegXL/JpegXLDecoder.h"
#include "tests/fuzz/FuzzCodecs.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using Tavrel::Bindings::JpegXL::JpegXLDecoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureCodecs();
    const QByteArray bytes = Tavrel::Fuzz::bytes(data, size);
    (void)JpegXLDecoder::identify(bytes);
    (void)JpegXLDecoder::decode(bytes);
    Tavrel::Fuzz::readThroughImageLibrary(bytes, QByteArrayLiteral("jxl"));
    return 0;
}

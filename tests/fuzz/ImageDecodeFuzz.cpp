// The program's one image road, from bytes of any format: detection, the size probe, the pixel caps, and the
// decode at a target size taken from the first four bytes, up to the 4096 device pixels a side that the views
// ask for at most (a 4K screen); the bytes are the untrusted part.

#include "Shared/Services/ImageProcessingService.h"
#include "Ui/Services/ImageDecoder.h"
#include "tests/fuzz/FuzzCodecs.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using Tavrel::Shared::Services::ImageProcessingService;
using Tavrel::Ui::Services::ImageDecoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    Tavrel::Fuzz::ensureCodecs();
    const QSize target(((data[0] << 8) | data[1]) % 4097, ((data[2] << 8) | data[3]) % 4097);
    const QByteArray bytes = Tavrel::Fuzz::bytes(data + 4, size - 4);
    const QSize probed = ImageProcessingService::identifySize(bytes);
    (void)ImageDecoder::decodedSize(probed, target);
    (void)ImageDecoder::acceptsSource(probed, false);
    (void)ImageDecoder::decodePixels(bytes, target);
    return 0;
}

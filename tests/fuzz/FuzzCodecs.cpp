/*
 * Registers the image codecs with their limits and decodes bytes through QImageReader, for the
 * fuzz targets that need images.
 */
#include "tests/fuzz/FuzzCodecs.h"

#include "Bindings/CodecModules.h"
#include "Shared/Services/ImageCodecs.h"
#include "Ui/Services/ImageDecoder.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QBuffer>
#include <QImageReader>

namespace Tavrel::Fuzz {

void ensureCodecs()
{
    ensureApplication();
    // The initialiser of a local static runs on the first call only, so later inputs skip the
    // registration.
    static const bool configured = [] {
        Bindings::CodecModules::registerDefault();
        Shared::Services::ImageCodecs::configureDefault();
        Ui::Services::ImageDecoder::configureLimits();
        return true;
    }();
    (void)configured;
}

void readThroughImageLibrary(const QByteArray &bytes, const QByteArray &format)
{
    // Declared before the reader, which keeps a pointer to it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    (void)reader.size();
    (void)reader.read();
}

} // namespace Tavrel::Fuzz

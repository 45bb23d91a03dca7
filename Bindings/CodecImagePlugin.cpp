#include "Bindings/CodecImagePlugin.h"

#include "Bindings/CodecImageHandler.h"

namespace Tavrel::Bindings {

CodecImagePlugin::CodecImagePlugin(const Codec &codec)
    : m_codec(codec)
{
}

QImageIOPlugin::Capabilities CodecImagePlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (!m_codec.offered())
        return {};
    // With data at hand its bytes decide, also under this format's name: a file that is not what its name says
    // goes on to the handler of what it is.
    if (device)
        return CodecImageHandler::canRead(device, m_codec) ? CanRead : Capabilities();
    return format == m_codec.format ? CanRead : Capabilities();
}

QImageIOHandler *CodecImagePlugin::create(QIODevice *device, const QByteArray &format) const
{
    if (!m_codec.offered())
        return nullptr;
    auto *handler = new CodecImageHandler(m_codec);
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray(m_codec.format) : format);
    return handler;
}

} // namespace Tavrel::Bindings

#pragma once

#include "Bindings/Codec.h"

#include <QImageIOPlugin>

namespace Tavrel::Bindings {

// A static Qt image plug-in for one codec. It is always compiled in, but offers its format only once the
// codec's configuration module has run and found its library: until then, and on a system without the
// library, the image library does not know the format at all.
class CodecImagePlugin : public QImageIOPlugin
{
    Q_OBJECT

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;

protected:
    explicit CodecImagePlugin(const Codec &codec);

private:
    const Codec &m_codec;
};

} // namespace Tavrel::Bindings

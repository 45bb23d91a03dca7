/*
 * Serves one image from a device to Qt's image reader. input() takes the device's bytes into
 * memory once, and info() and read() work from that kept copy through the codec's function
 * pointers. The flags m_inputRead and m_identified also remember a failure, so neither step is
 * repeated. A scaled size has to be set before read(), which makes a single attempt and refuses
 * every later call.
 */
#include "Bindings/CodecImageHandler.h"

#include "Bindings/CodecsLogging.h"
#include "Bindings/PixelBudget.h"
#include "Shared/Services/ImageProcessingService.h"

#include <QBuffer>
#include <QIODevice>
#include <QVariant>

#include <new>
#include <utility>

namespace Tavrel::Bindings {

CodecImageHandler::CodecImageHandler(const Codec &codec)
    : m_codec(codec)
{
}

CodecImageHandler::~CodecImageHandler() = default;

std::optional<QByteArray> CodecImageHandler::readWhole(QIODevice *device)
{
    if (!device || !device->isReadable())
        return std::nullopt;
    try {
        // The usual case, bytes already in memory: share them instead of copying a page.
        if (auto *buffer = qobject_cast<QBuffer *>(device); buffer && buffer->pos() == 0) {
            const QByteArray &data = buffer->data();
            if (data.isEmpty() || data.size() >= PixelBudget::MaxBytes)
                return std::nullopt;
            // Leaves the device at its end, as the reading branches below do, so the bytes count
            // as consumed here too.
            buffer->seek(data.size());
            return data;
        }
        if (!device->isSequential()) {
            // Counts from the current position, so an image that follows other data in the device
            // is measured without what precedes it.
            const qint64 length = device->size() - device->pos();
            if (length <= 0 || length >= PixelBudget::MaxBytes)
                return std::nullopt;
            QByteArray data(length, Qt::Uninitialized);
            qint64 filled = 0;
            while (filled < length) {
                const qint64 got = device->read(data.data() + filled, length - filled);
                // An error or an early end gives up the whole input; the uninitialised rest of the
                // array never gets out.
                if (got <= 0)
                    return std::nullopt;
                filled += got;
            }
            return data;
        }
        // A stream without a size: read until it has nothing more, refusing it once it reaches the limit.
        QByteArray data;
        constexpr qint64 chunk = 1 << 16;
        for (;;) {
            // Tested before each read, so the array can pass the limit by less than one 65536-byte
            // piece before it is refused.
            if (data.size() >= PixelBudget::MaxBytes)
                return std::nullopt;
            const QByteArray piece = device->read(chunk);
            if (piece.isEmpty())
                break;
            data += piece;
        }
        if (data.isEmpty())
            return std::nullopt;
        return data;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

bool CodecImageHandler::canRead(QIODevice *device, const Codec &codec)
{
    return device && device->isReadable() && codec.recognises(device->peek(codec.headerSize));
}

const QByteArray *CodecImageHandler::input() const
{
    if (!m_inputRead) {
        // Set before reading, so that a failed read is remembered as well: the device may already
        // have been advanced.
        m_inputRead = true;
        m_input = readWhole(device());
    }
    return m_input ? &*m_input : nullptr;
}

const std::optional<ImageInfo> &CodecImageHandler::info() const
{
    if (!m_identified) {
        m_identified = true;
        if (const QByteArray *data = input())
            m_info = m_codec.identify(*data);
    }
    return m_info;
}

bool CodecImageHandler::canRead() const
{
    bool recognised = false;
    // Once the input has been read, the device has moved on and peeking would miss the header, so
    // the kept bytes are tested. first() needs a length within the data, hence the minimum.
    if (m_inputRead)
        recognised = m_input
            && m_codec.recognises(QByteArrayView(*m_input).first(std::min(m_input->size(), m_codec.headerSize)));
    else
        recognised = canRead(device(), m_codec);
    if (recognised)
        setFormat(m_codec.format);
    return recognised;
}

bool CodecImageHandler::read(QImage *image)
{
    if (m_done || !image)
        return false;
    // Set before decoding, so a failed attempt is final too.
    m_done = true;
    try {
        const QByteArray *data = input();
        if (!data)
            return false;
        // Decodes into a local image; the caller's image is assigned only when everything has
        // succeeded.
        QImage decoded = m_codec.decode(*data);
        if (decoded.isNull())
            return false;
        // The image processing's rule, for readers that give one side only.
        const QSize target = Shared::Services::ImageProcessingService::scaledDecodeSize(decoded.size(), m_scaledSize);
        if (target != decoded.size()) {
            // The decoder's own check covers the original size only, and a requested size may be
            // larger than that.
            if (!PixelBudget::allows(quint64(target.width()), quint64(target.height()), decoded.format()))
                return false;
            decoded = decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (decoded.isNull())
                return false;
        }
        *image = std::move(decoded);
        return true;
    } catch (const std::bad_alloc &) {
        qCDebug(lcCodecs) << m_codec.format << "decode ran out of memory";
        return false;
    }
}

QVariant CodecImageHandler::option(ImageOption option) const
{
    switch (option) {
    case Size:
        // The first request reads the whole input. The size given is the unscaled one, whatever
        // ScaledSize holds.
        if (const std::optional<ImageInfo> &header = info())
            return header->size;
        return {};
    case ImageFormat:
        if (const std::optional<ImageInfo> &header = info())
            return header->format;
        return {};
    case ScaledSize:
        return m_scaledSize;
    default:
        return {};
    }
}

void CodecImageHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        m_scaledSize = value.toSize();
}

bool CodecImageHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ImageFormat || option == ScaledSize;
}

} // namespace Tavrel::Bindings

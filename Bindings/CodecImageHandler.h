#pragma once

#include "Bindings/Codec.h"

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

#include <optional>

namespace Tavrel::Bindings {

// The image library's reader for a codec's format: the whole input read once and kept (the decoders take it in
// one block), the size and pixel format from the header without decoding pixels, and the scaled decode. The
// image is decoded whole and then scaled, since neither library decodes at a smaller size; a requested side
// below 1 follows the proportions from the other one, as the image processing decides sizes.
class CodecImageHandler final : public QImageIOHandler
{
public:
    explicit CodecImageHandler(const Codec &codec);
    ~CodecImageHandler() override;
    CodecImageHandler(const CodecImageHandler &) = delete;
    CodecImageHandler &operator=(const CodecImageHandler &) = delete;

    bool canRead() const override;
    bool read(QImage *image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    // Whether the device's next bytes are the codec's format, without consuming them.
    [[nodiscard]] static bool canRead(QIODevice *device, const Codec &codec);

    // The rest of the device, whole; nothing when it cannot be read, ends before its announced size or holds
    // PixelBudget::MaxBytes or more.
    [[nodiscard]] static std::optional<QByteArray> readWhole(QIODevice *device);

private:
    [[nodiscard]] const QByteArray *input() const;
    [[nodiscard]] const std::optional<ImageInfo> &info() const;

    const Codec &m_codec;
    QSize m_scaledSize;
    mutable std::optional<QByteArray> m_input;
    mutable bool m_inputRead = false;
    mutable std::optional<ImageInfo> m_info;
    mutable bool m_identified = false;
    bool m_done = false;
};

} // namespace Tavrel::Bindings

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <avif/avif.h>

#include <optional>

namespace Tavrel::Bindings::Avif {

// libavif's functions, by their published names and signatures, as the loaded library exports them. The pixel
// allocation helpers are left out on purpose: libavif 0.11's avifRGBImageAllocatePixels returns nothing and
// aborts the process when memory runs out, so the decoder converts into an image buffer of its own.
struct AvifFunctions
{
    decltype(&::avifVersion) avifVersion = nullptr;
    decltype(&::avifDecoderCreate) avifDecoderCreate = nullptr;
    decltype(&::avifDecoderDestroy) avifDecoderDestroy = nullptr;
    decltype(&::avifDecoderSetIOMemory) avifDecoderSetIOMemory = nullptr;
    decltype(&::avifDecoderParse) avifDecoderParse = nullptr;
    decltype(&::avifDecoderNextImage) avifDecoderNextImage = nullptr;
    decltype(&::avifRGBImageSetDefaults) avifRGBImageSetDefaults = nullptr;
    decltype(&::avifImageYUVToRGB) avifImageYUVToRGB = nullptr;
    decltype(&::avifPeekCompatibleFileType) avifPeekCompatibleFileType = nullptr;
};

// The binding of libavif, opened once per process on first use by its soname: the one this program is built
// against, then newer ones. The decoder reads and fills libavif's own structures (avifDecoder, avifImage,
// avifRGBImage), whose layout changes between releases, so a library is taken only when its version has the
// layout of these headers. A library that does not load, lacks an export or fails that check leaves the binding
// unloaded, silently.
class Avif
{
public:
    Avif() = delete;

    struct Loaded
    {
        QByteArray file;
        AvifFunctions functions;
    };

    // Runs the loading on the first call; later calls, from any thread, only read its outcome.
    [[nodiscard]] static bool isLoaded();
    // The functions of the loaded library; only while isLoaded().
    [[nodiscard]] static const AvifFunctions &functions();
    // The file name that did load; empty when none did.
    [[nodiscard]] static QByteArray loadedFrom();
    // The process-wide binding: loaded on the first call, nothing when no candidate loaded.
    [[nodiscard]] static const std::optional<Loaded> &binding();

    [[nodiscard]] static QList<QByteArray> defaultCandidates();
    // Whether a library reporting this version text ("0.11.1") shares the structure layout of these headers: for
    // 0.x releases the same minor version, from 1.0 on the same major version and a minor one at least as new.
    [[nodiscard]] static bool acceptsVersion(QByteArrayView version);

    // Tries the candidates in order and gives the functions of the first that loads, exports everything used and
    // passes the version check, keeping it loaded; nothing when none does.
    [[nodiscard]] static std::optional<Loaded> load(const QList<QByteArray> &candidates);

    // Test hook: the candidates that the process-wide loading tries instead of the defaults. Only effective
    // before the first use.
    static void setCandidatesForTesting(QList<QByteArray> candidates);
};

} // namespace Tavrel::Bindings::Avif

#pragma once

#include <QByteArray>
#include <QList>

#include "Bindings/JpegXL/JxlThreads.h"

#include <jxl/decode.h>

#include <cstdint>
#include <optional>

namespace Tavrel::Bindings::JpegXL {

// libjxl's decoder functions, by their published names and signatures, as the loaded library exports them.
struct JxlFunctions
{
    decltype(&::JxlDecoderVersion) JxlDecoderVersion = nullptr;
    decltype(&::JxlSignatureCheck) JxlSignatureCheck = nullptr;
    decltype(&::JxlDecoderCreate) JxlDecoderCreate = nullptr;
    decltype(&::JxlDecoderDestroy) JxlDecoderDestroy = nullptr;
    decltype(&::JxlDecoderSetParallelRunner) JxlDecoderSetParallelRunner = nullptr;
    decltype(&::JxlDecoderSubscribeEvents) JxlDecoderSubscribeEvents = nullptr;
    decltype(&::JxlDecoderSetUnpremultiplyAlpha) JxlDecoderSetUnpremultiplyAlpha = nullptr;
    decltype(&::JxlDecoderSetInput) JxlDecoderSetInput = nullptr;
    decltype(&::JxlDecoderCloseInput) JxlDecoderCloseInput = nullptr;
    decltype(&::JxlDecoderProcessInput) JxlDecoderProcessInput = nullptr;
    decltype(&::JxlDecoderGetBasicInfo) JxlDecoderGetBasicInfo = nullptr;
    decltype(&::JxlDecoderSetPreferredColorProfile) JxlDecoderSetPreferredColorProfile = nullptr;
    decltype(&::JxlDecoderImageOutBufferSize) JxlDecoderImageOutBufferSize = nullptr;
    decltype(&::JxlDecoderSetImageOutBuffer) JxlDecoderSetImageOutBuffer = nullptr;

    // The colour-profile queries lost their unused pixel-format argument in libjxl 0.9; these call whichever
    // form the loaded library has.
    JxlDecoderStatus getColorAsEncodedProfile(const JxlDecoder *decoder, JxlColorProfileTarget target,
                                              JxlColorEncoding *encoding) const;
    JxlDecoderStatus getIccProfileSize(const JxlDecoder *decoder, JxlColorProfileTarget target, size_t *size) const;
    JxlDecoderStatus getColorAsIccProfile(const JxlDecoder *decoder, JxlColorProfileTarget target, uint8_t *profile,
                                          size_t size) const;

    void *getColorAsEncodedProfileAddress = nullptr;
    void *getIccProfileSizeAddress = nullptr;
    void *getColorAsIccProfileAddress = nullptr;
    // The loaded library's version, as JxlDecoderVersion gives it (major * 1000000 + minor * 1000 + patch).
    uint32_t version = 0;
};

// The binding of libjxl, with libjxl_threads beside it (JxlThreads). Both are opened once per process, on first
// use, by their sonames: the one this program is built against first, then newer ones. Only these two are
// needed: Debian's libjxl 0.7 has no separate libjxl_cms, and libjxl loads Brotli itself as a dependency, so
// asking for either by name would keep JPEG XL from ever being offered here. A library that does not load, lacks
// an export or reports a version this build cannot call leaves the binding unloaded, silently.
class Jxl
{
public:
    Jxl() = delete;

    // The file names of one libjxl and the libjxl_threads of the same release.
    struct Candidate
    {
        QByteArray jxl;
        QByteArray threads;
    };

    // Runs the loading on the first call; later calls, from any thread, only read its outcome.
    [[nodiscard]] static bool isLoaded();
    // The functions of the loaded library; only while isLoaded().
    [[nodiscard]] static const JxlFunctions &functions();
    // The file names that did load; empty when nothing did.
    [[nodiscard]] static Candidate loadedFrom();

    [[nodiscard]] static QList<Candidate> defaultCandidates();
    // Whether a library that reports this version shares the interface of the headers this program is built
    // against: the same major version and a minor version at least as new.
    [[nodiscard]] static bool acceptsVersion(uint32_t version);

    // Tries the candidates in order and gives the functions of the first whose two libraries load, export
    // everything used and pass the version check, keeping those two loaded; nothing when none does. The
    // process-wide binding calls it once; tests call it with their own lists.
    struct Loaded
    {
        Candidate files;
        JxlFunctions jxl;
        JxlThreadsFunctions threads;
    };
    [[nodiscard]] static std::optional<Loaded> load(const QList<Candidate> &candidates);

    // The process-wide binding: loaded on the first call, nothing when no candidate loaded.
    [[nodiscard]] static const std::optional<Loaded> &binding();

    // Test hook: the candidates that the process-wide loading tries instead of the defaults. Only effective
    // before the first use.
    static void setCandidatesForTesting(QList<Candidate> candidates);
};

} // namespace Tavrel::Bindings::JpegXL

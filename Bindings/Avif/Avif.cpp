/*
 * Opens libavif at run time and keeps the outcome for the life of the process. binding() runs the
 * loading once, over the test candidates or the default names; load() walks those names, and
 * loadOne() opens one library, resolves its exports and checks its version. The other accessors
 * read that single result, so functions() may be called only after isLoaded() has returned true. A
 * mutex guards the test list, while the static's own initialisation guards the result.
 */
#include "Bindings/Avif/Avif.h"

#include "Bindings/NativeLibrary.h"

#include <mutex>
#include <utility>

namespace Tavrel::Bindings::Avif {

namespace {

std::mutex &candidatesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<QList<QByteArray>> &testCandidates()
{
    static std::optional<QList<QByteArray>> candidates;
    return candidates;
}

std::optional<Avif::Loaded> loadOne(const QByteArray &file)
{
    NativeLibrary library(file);
    if (!library.isOpen())
        return std::nullopt;
    Avif::Loaded loaded{file, {}};
    AvifFunctions &f = loaded.functions;
    bool ok = library.resolve("avifVersion", f.avifVersion);
    // The lookup stands before "&& ok", so every name is still looked up after an earlier one has
    // failed.
    ok = library.resolve("avifDecoderCreate", f.avifDecoderCreate) && ok;
    ok = library.resolve("avifDecoderDestroy", f.avifDecoderDestroy) && ok;
    ok = library.resolve("avifDecoderSetIOMemory", f.avifDecoderSetIOMemory) && ok;
    ok = library.resolve("avifDecoderParse", f.avifDecoderParse) && ok;
    ok = library.resolve("avifDecoderNextImage", f.avifDecoderNextImage) && ok;
    ok = library.resolve("avifRGBImageSetDefaults", f.avifRGBImageSetDefaults) && ok;
    ok = library.resolve("avifImageYUVToRGB", f.avifImageYUVToRGB) && ok;
    ok = library.resolve("avifPeekCompatibleFileType", f.avifPeekCompatibleFileType) && ok;
    if (!ok)
        return std::nullopt;
    // Called only once every lookup has succeeded, because the pointer starts out null.
    const char *version = f.avifVersion();
    if (!version || !Avif::acceptsVersion(QByteArrayView(version)))
        return std::nullopt;
    // Comes last, so that only a library that passed every check is kept.
    library.keep();
    return loaded;
}

} // namespace

const std::optional<Avif::Loaded> &Avif::binding()
{
    // A function-local static: a thread that comes while the loading runs waits for it.
    static const std::optional<Loaded> loaded = [] {
        QList<QByteArray> candidates;
        {
            std::lock_guard lock(candidatesMutex());
            // A test list replaces the defaults even when it is empty. The lock ends with this
            // block, before any library is opened.
            candidates = testCandidates().value_or(defaultCandidates());
        }
        return load(candidates);
    }();
    return loaded;
}

bool Avif::isLoaded()
{
    return binding().has_value();
}

const AvifFunctions &Avif::functions()
{
    return binding()->functions;
}

QByteArray Avif::loadedFrom()
{
    const std::optional<Loaded> &loaded = binding();
    return loaded ? loaded->file : QByteArray();
}

QList<QByteArray> Avif::defaultCandidates()
{
    // libavif 0.11 is soname 15, 1.x is 16; the version check keeps only the one these headers describe.
    return {"libavif.so.15", "libavif.so.16", "libavif.so.17", "libavif.so"};
}

bool Avif::acceptsVersion(QByteArrayView version)
{
    const QList<QByteArray> parts = version.toByteArray().split('.');
    if (parts.size() < 2)
        return false;
    bool majorOk = false;
    bool minorOk = false;
    const int major = parts.at(0).toInt(&majorOk);
    // A suffix after the minor number ("11-dev") is not part of it.
    QByteArray minorText = parts.at(1);
    qsizetype digits = 0;
    while (digits < minorText.size() && minorText.at(digits) >= '0' && minorText.at(digits) <= '9')
        ++digits;
    // For "11-dev" the count stops at 2 and leaves "11". Text without a leading digit becomes
    // empty, which toInt reports as a failure.
    minorText.truncate(digits);
    const int minor = minorText.toInt(&minorOk);
    if (!majorOk || !minorOk || major != AVIF_VERSION_MAJOR)
        return false;
    // With 0.11 headers, "0.11.1" passes and "0.12.0" does not. With 1.0 headers, "1.3.0" would
    // pass and "2.0.0" would already have failed on the major number.
    if (AVIF_VERSION_MAJOR == 0)
        return minor == AVIF_VERSION_MINOR;
    return minor >= AVIF_VERSION_MINOR;
}

std::optional<Avif::Loaded> Avif::load(const QList<QByteArray> &candidates)
{
    for (const QByteArray &candidate : candidates) {
        if (std::optional<Loaded> loaded = loadOne(candidate))
            return loaded;
    }
    return std::nullopt;
}

void Avif::setCandidatesForTesting(QList<QByteArray> candidates)
{
    std::lock_guard lock(candidatesMutex());
    testCandidates() = std::move(candidates);
}

} // namespace Tavrel::Bindings::Avif

/*
 * Finds a usable pair of libjxl and libjxl_threads at run time and fills two tables of function
 * pointers from it. The first call to isLoaded(), functions() or loadedFrom() enters binding(),
 * whose static initialiser takes the candidate list and hands it to load(), which tries loadOne()
 * on the pairs in turn until one succeeds. That outcome, success or failure, stays for the
 * process, so a failed loading is not tried again. The version recorded on the way later decides
 * which signature the three colour-profile wrappers call through.
 */
#include "Bindings/JpegXL/Jxl.h"

#include "Bindings/NativeLibrary.h"

#include <jxl/version.h>

#include <mutex>
#include <utility>

namespace Tavrel::Bindings::JpegXL {

namespace {

// libjxl 0.9 dropped the unused pixel-format argument of the colour-profile queries.
constexpr uint32_t ShortProfileQueriesSince = 9000;

using EncodedProfileWithFormat = JxlDecoderStatus (*)(const JxlDecoder *, const JxlPixelFormat *,
                                                      JxlColorProfileTarget, JxlColorEncoding *);
using EncodedProfile = JxlDecoderStatus (*)(const JxlDecoder *, JxlColorProfileTarget, JxlColorEncoding *);
using IccSizeWithFormat = JxlDecoderStatus (*)(const JxlDecoder *, const JxlPixelFormat *, JxlColorProfileTarget,
                                               size_t *);
using IccSize = JxlDecoderStatus (*)(const JxlDecoder *, JxlColorProfileTarget, size_t *);
using IccProfileWithFormat = JxlDecoderStatus (*)(const JxlDecoder *, const JxlPixelFormat *, JxlColorProfileTarget,
                                                  uint8_t *, size_t);
using IccProfile = JxlDecoderStatus (*)(const JxlDecoder *, JxlColorProfileTarget, uint8_t *, size_t);

// Guards testCandidates(). As a function-local static it is constructed on first use, whatever the
// order in which other static objects are initialised.
std::mutex &candidatesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Unset means the default candidates; a list that is set but empty means that there is nothing to
// try, so the binding stays unloaded.
std::optional<QList<Jxl::Candidate>> &testCandidates()
{
    static std::optional<QList<Jxl::Candidate>> candidates;
    return candidates;
}

// The cast is unchecked: Function must be the exact signature that the loaded version exports, or
// the call passes its arguments wrongly.
template<typename Function>
Function as(void *address)
{
    return reinterpret_cast<Function>(address);
}

// All or nothing: on every early return the two NativeLibrary objects go out of scope and close
// what they opened, so a rejected candidate leaves no handle behind for the next attempt.
std::optional<Jxl::Loaded> loadOne(const Jxl::Candidate &candidate)
{
    NativeLibrary jxl(candidate.jxl);
    NativeLibrary threads(candidate.threads);
    if (!jxl.isOpen() || !threads.isOpen())
        return std::nullopt;

    Jxl::Loaded loaded{candidate, {}, {}};
    JxlFunctions &f = loaded.jxl;
    // The resolve call stands before "&& ok" in these lines so that it runs even after an earlier
    // miss; one missing export is enough to leave ok false.
    bool ok = jxl.resolve("JxlDecoderVersion", f.JxlDecoderVersion);
    ok = jxl.resolve("JxlSignatureCheck", f.JxlSignatureCheck) && ok;
    ok = jxl.resolve("JxlDecoderCreate", f.JxlDecoderCreate) && ok;
    ok = jxl.resolve("JxlDecoderDestroy", f.JxlDecoderDestroy) && ok;
    ok = jxl.resolve("JxlDecoderSetParallelRunner", f.JxlDecoderSetParallelRunner) && ok;
    ok = jxl.resolve("JxlDecoderSubscribeEvents", f.JxlDecoderSubscribeEvents) && ok;
    ok = jxl.resolve("JxlDecoderSetUnpremultiplyAlpha", f.JxlDecoderSetUnpremultiplyAlpha) && ok;
    ok = jxl.resolve("JxlDecoderSetInput", f.JxlDecoderSetInput) && ok;
    ok = jxl.resolve("JxlDecoderCloseInput", f.JxlDecoderCloseInput) && ok;
    ok = jxl.resolve("JxlDecoderProcessInput", f.JxlDecoderProcessInput) && ok;
    ok = jxl.resolve("JxlDecoderGetBasicInfo", f.JxlDecoderGetBasicInfo) && ok;
    ok = jxl.resolve("JxlDecoderSetPreferredColorProfile", f.JxlDecoderSetPreferredColorProfile) && ok;
    ok = jxl.resolve("JxlDecoderImageOutBufferSize", f.JxlDecoderImageOutBufferSize) && ok;
    ok = jxl.resolve("JxlDecoderSetImageOutBuffer", f.JxlDecoderSetImageOutBuffer) && ok;
    // Kept as plain addresses because their signature depends on the version, which is not known
    // until JxlDecoderVersion has been resolved and called.
    f.getColorAsEncodedProfileAddress = jxl.resolve("JxlDecoderGetColorAsEncodedProfile");
    f.getIccProfileSizeAddress = jxl.resolve("JxlDecoderGetICCProfileSize");
    f.getColorAsIccProfileAddress = jxl.resolve("JxlDecoderGetColorAsICCProfile");
    ok = ok && f.getColorAsEncodedProfileAddress && f.getIccProfileSizeAddress && f.getColorAsIccProfileAddress;

    JxlThreadsFunctions &t = loaded.threads;
    ok = threads.resolve("JxlResizableParallelRunner", t.JxlResizableParallelRunner) && ok;
    ok = threads.resolve("JxlResizableParallelRunnerCreate", t.JxlResizableParallelRunnerCreate) && ok;
    ok = threads.resolve("JxlResizableParallelRunnerSetThreads", t.JxlResizableParallelRunnerSetThreads) && ok;
    ok = threads.resolve("JxlResizableParallelRunnerSuggestThreads", t.JxlResizableParallelRunnerSuggestThreads)
        && ok;
    ok = threads.resolve("JxlResizableParallelRunnerDestroy", t.JxlResizableParallelRunnerDestroy) && ok;
    if (!ok)
        return std::nullopt;

    // Must follow the check of ok, since the pointer called here is null when the export is
    // missing.
    f.version = f.JxlDecoderVersion();
    if (!Jxl::acceptsVersion(f.version))
        return std::nullopt;
    // From here the function pointers outlive the two local objects; without keep() their
    // destructors would close the libraries and leave the returned tables dangling.
    jxl.keep();
    threads.keep();
    return loaded;
}

} // namespace

JxlDecoderStatus JxlFunctions::getColorAsEncodedProfile(const JxlDecoder *decoder, JxlColorProfileTarget target,
                                                        JxlColorEncoding *encoding) const
{
    // Version 0.8.2 reports 8002, below 9000, and takes the longer form with a null pixel format;
    // 0.9.0 reports 9000 and takes the short one.
    if (version >= ShortProfileQueriesSince)
        return as<EncodedProfile>(getColorAsEncodedProfileAddress)(decoder, target, encoding);
    return as<EncodedProfileWithFormat>(getColorAsEncodedProfileAddress)(decoder, nullptr, target, encoding);
}

JxlDecoderStatus JxlFunctions::getIccProfileSize(const JxlDecoder *decoder, JxlColorProfileTarget target,
                                                 size_t *size) const
{
    if (version >= ShortProfileQueriesSince)
        return as<IccSize>(getIccProfileSizeAddress)(decoder, target, size);
    return as<IccSizeWithFormat>(getIccProfileSizeAddress)(decoder, nullptr, target, size);
}

JxlDecoderStatus JxlFunctions::getColorAsIccProfile(const JxlDecoder *decoder, JxlColorProfileTarget target,
                                                    uint8_t *profile, size_t size) const
{
    if (version >= ShortProfileQueriesSince)
        return as<IccProfile>(getColorAsIccProfileAddress)(decoder, target, profile, size);
    return as<IccProfileWithFormat>(getColorAsIccProfileAddress)(decoder, nullptr, target, profile, size);
}

bool Jxl::isLoaded()
{
    return binding().has_value();
}

const JxlFunctions &Jxl::functions()
{
    // The optional is dereferenced unchecked, which is undefined while nothing is loaded.
    return binding()->jxl;
}

Jxl::Candidate Jxl::loadedFrom()
{
    const std::optional<Loaded> &loaded = binding();
    return loaded ? loaded->files : Candidate{};
}

const std::optional<Jxl::Loaded> &Jxl::binding()
{
    // A function-local static: a thread that comes while the loading runs waits for it.
    static const std::optional<Loaded> loaded = [] {
        QList<Candidate> candidates;
        {
            // The lock covers just the copying of the list, so the libraries are opened without
            // holding the mutex.
            std::lock_guard lock(candidatesMutex());
            candidates = testCandidates().value_or(defaultCandidates());
        }
        return load(candidates);
    }();
    return loaded;
}

QList<Jxl::Candidate> Jxl::defaultCandidates()
{
    // The release these headers come from first; newer 0.x releases keep every call used here.
    QList<Candidate> candidates;
    // Built against 0.7, this lists libjxl.so.0.7 with libjxl_threads.so.0.7, then the 0.8 pair
    // and so on up to 0.12. Both names share one suffix, so releases are not mixed within a pair.
    for (int minor = JPEGXL_MINOR_VERSION; minor <= 12; ++minor) {
        const QByteArray suffix = ".so." + QByteArray::number(JPEGXL_MAJOR_VERSION) + '.' + QByteArray::number(minor);
        candidates.append(Candidate{"libjxl" + suffix, "libjxl_threads" + suffix});
    }
    // Whatever the development links point at, which the version check then judges.
    candidates.append(Candidate{"libjxl.so", "libjxl_threads.so"});
    return candidates;
}

bool Jxl::acceptsVersion(uint32_t version)
{
    // For 10003 the major version is 0 and the minor 10; for 1002003 they are 1 and 2, the
    // remainder by 1000 taking the major part off. The patch number plays no part.
    const uint32_t major = version / 1000000;
    const uint32_t minor = version / 1000 % 1000;
    return major == JPEGXL_MAJOR_VERSION && minor >= JPEGXL_MINOR_VERSION;
}

std::optional<Jxl::Loaded> Jxl::load(const QList<Candidate> &candidates)
{
    for (const Candidate &candidate : candidates) {
        if (std::optional<Loaded> loaded = loadOne(candidate))
            return loaded;
    }
    return std::nullopt;
}

void Jxl::setCandidatesForTesting(QList<Candidate> candidates)
{
    std::lock_guard lock(candidatesMutex());
    testCandidates() = std::move(candidates);
}

} // namespace Tavrel::Bindings::JpegXL

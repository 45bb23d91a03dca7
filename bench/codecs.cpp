// JPEG XL and AVIF pages through the image library against the libraries alone: the cost of the plug-ins on top
// of the decode, for one 2000 × 3000 page of each format, decoded in turns in the same run.

#include "Bindings/Avif/Avif.h"
#include "Bindings/CodecModules.h"
#include "Bindings/JpegXL/Jxl.h"
#include "Shared/Services/ImageCodecs.h"
#include "tools/FakeServer/FakeArchiveBuilder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Tavrel;
using Bindings::Avif::Avif;
using Bindings::JpegXL::Jxl;
using Bindings::JpegXL::JxlThreads;

namespace {

const QSize PageSize(2000, 3000);

// Enough rounds that reruns agree within a few percent on a busy machine.
constexpr int Rounds = 100;

struct Page
{
    QByteArray bytes;
    double firstBare = 0;
    double firstPlugin = 0;
    std::vector<double> pluginTimes;
    std::vector<double> bareTimes;
    std::vector<double> ratios;
};

Page g_jxl;
Page g_avif;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double fastest(const std::vector<double> &times)
{
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

double median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

// What the program does: a reader over the page's bytes, its size first, then the decode.
QImage throughPlugin(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    benchmark::DoNotOptimize(reader.size());
    return reader.read();
}

// libjxl alone, set up as the plug-in sets it up: the whole file at once, a thread pool sized by libjxl's
// suggestion, sRGB asked for, four 8-bit channels into one buffer.
bool bareJxl(const QByteArray &bytes, std::unique_ptr<uint8_t[]> &pixels)
{
    const Bindings::JpegXL::JxlFunctions &jxl = Jxl::functions();
    const Bindings::JpegXL::JxlThreadsFunctions &threads = JxlThreads::functions();
    void *runner = threads.JxlResizableParallelRunnerCreate(nullptr);
    JxlDecoder *decoder = jxl.JxlDecoderCreate(nullptr);
    jxl.JxlDecoderSetParallelRunner(decoder, threads.JxlResizableParallelRunner, runner);
    jxl.JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    jxl.JxlDecoderSetInput(decoder, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    jxl.JxlDecoderCloseInput(decoder);
    JxlBasicInfo basic{};
    size_t size = 0;
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
    bool done = false;
    for (bool going = true; going;) {
        switch (jxl.JxlDecoderProcessInput(decoder)) {
        case JXL_DEC_BASIC_INFO:
            jxl.JxlDecoderGetBasicInfo(decoder, &basic);
            threads.JxlResizableParallelRunnerSetThreads(
                runner, threads.JxlResizableParallelRunnerSuggestThreads(basic.xsize, basic.ysize));
            size = size_t(basic.xsize) * basic.ysize * 4;
            pixels.reset(new uint8_t[size]);
            break;
        case JXL_DEC_COLOR_ENCODING: {
            JxlColorEncoding srgb{};
            srgb.color_space = JXL_COLOR_SPACE_RGB;
            srgb.white_point = JXL_WHITE_POINT_D65;
            srgb.primaries = JXL_PRIMARIES_SRGB;
            srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
            srgb.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
            if (!basic.uses_original_profile)
                jxl.JxlDecoderSetPreferredColorProfile(decoder, &srgb);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            jxl.JxlDecoderSetImageOutBuffer(decoder, &format, pixels.get(), size);
            break;
        case JXL_DEC_FULL_IMAGE:
            done = true;
            going = false;
            break;
        default:
            going = false;
            break;
        }
    }
    jxl.JxlDecoderDestroy(decoder);
    threads.JxlResizableParallelRunnerDestroy(runner);
    return done;
}

// libavif alone: parse, the first image, YUV to 8-bit RGBA into one buffer.
bool bareAvif(const QByteArray &bytes, std::unique_ptr<uint8_t[]> &pixels)
{
    const Bindings::Avif::AvifFunctions &avif = Avif::functions();
    avifDecoder *decoder = avif.avifDecoderCreate();
    bool done = false;
    if (avif.avifDecoderSetIOMemory(decoder, reinterpret_cast<const uint8_t *>(bytes.constData()),
                                    size_t(bytes.size()))
            == AVIF_RESULT_OK
        && avif.avifDecoderParse(decoder) == AVIF_RESULT_OK && avif.avifDecoderNextImage(decoder) == AVIF_RESULT_OK) {
        avifRGBImage rgb{};
        avif.avifRGBImageSetDefaults(&rgb, decoder->image);
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        rgb.depth = 8;
        pixels.reset(new uint8_t[size_t(rgb.width) * rgb.height * 4]);
        rgb.pixels = pixels.get();
        rgb.rowBytes = rgb.width * 4;
        done = avif.avifImageYUVToRGB(decoder->image, &rgb) == AVIF_RESULT_OK;
    }
    avif.avifDecoderDestroy(decoder);
    return done;
}

double decodeThroughPlugin(const QByteArray &bytes)
{
    const double start = now();
    const QImage image = throughPlugin(bytes);
    const double elapsed = now() - start;
    return image.size() == PageSize ? elapsed : -1;
}

template<bool (*Decode)(const QByteArray &, std::unique_ptr<uint8_t[]> &)>
double decodeBare(const QByteArray &bytes)
{
    // A fresh buffer each time, left uninitialised, as the plug-in makes a fresh image.
    std::unique_ptr<uint8_t[]> pixels;
    const double start = now();
    const bool ok = Decode(bytes, pixels);
    const double elapsed = now() - start;
    benchmark::DoNotOptimize(pixels.get());
    return ok ? elapsed : -1;
}

// One decode of each side a round, the order turning from round to round, so that a burst of other work on the
// machine lands in one round and on both of its sides rather than on one side; the bar is the median of the
// rounds' ratios. The first decode of each is printed, not counted: the bare one first, so that the plug-in's
// shows what its own first use costs (the image library finding and loading it).
bool runRounds(Page &page, double (*bare)(const QByteArray &))
{
    page.firstBare = bare(page.bytes);
    page.firstPlugin = decodeThroughPlugin(page.bytes);
    if (page.firstBare <= 0 || page.firstPlugin <= 0)
        return false;
    for (int round = 0; round < Rounds; ++round) {
        double plugin = 0;
        double alone = 0;
        if (round % 2 == 0) {
            alone = bare(page.bytes);
            plugin = decodeThroughPlugin(page.bytes);
        } else {
            plugin = decodeThroughPlugin(page.bytes);
            alone = bare(page.bytes);
        }
        if (plugin <= 0 || alone <= 0)
            return false;
        page.pluginTimes.push_back(plugin);
        page.bareTimes.push_back(alone);
        page.ratios.push_back(plugin / alone);
    }
    return true;
}

void printBar(const char *name, const Page &page)
{
    std::vector<double> ratios = page.ratios;
    std::sort(ratios.begin(), ratios.end());
    const auto quartile = [&ratios](size_t quarter) { return ratios[(ratios.size() - 1) * quarter / 4]; };
    std::printf("%s: %lld bytes; first decodes %.1f ms bare, then %.1f ms through the plug-in\n", name,
                static_cast<long long>(page.bytes.size()), page.firstBare * 1e3, page.firstPlugin * 1e3);
    std::printf("%s: medians of %zu rounds %.1f ms bare, %.1f ms through the plug-in (fastest %.1f and %.1f ms); "
                "rounds' ratios from %.3f to %.3f, middle half %.3f to %.3f\n",
                name, ratios.size(), median(page.bareTimes) * 1e3, median(page.pluginTimes) * 1e3,
                fastest(page.bareTimes) * 1e3, fastest(page.pluginTimes) * 1e3, ratios.front(), ratios.back(),
                quartile(1), quartile(3));
    std::printf("bar: %s_plugin_vs_bare = %.3f (goal <= 1.1)\n", name, median(page.ratios));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bindings::CodecModules::registerDefault();
    Shared::Services::ImageCodecs::configureDefault();

    // A page as the fake server draws it, encoded by Debian's encoders at the server's usual quality.
    const QImage page = Tools::FakeArchiveBuilder::renderPage(QStringLiteral("c0dec5"), 7, PageSize);
    if (Jxl::isLoaded()) {
        if (const auto encode = Tools::FakeArchiveBuilder::toolEncoder(Tools::FakePageFormat::JpegXl))
            g_jxl.bytes = encode(page, 85);
    }
    if (Avif::isLoaded()) {
        if (const auto encode = Tools::FakeArchiveBuilder::toolEncoder(Tools::FakePageFormat::Avif))
            g_avif.bytes = encode(page, 85);
    }
    int failed = 0;
    const auto run = [&failed](const char *name, Page &encoded, double (*bare)(const QByteArray &)) {
        if (runRounds(encoded, bare)) {
            printBar(name, encoded);
            return;
        }
        std::fprintf(stderr, "%s: a decode failed\n", name);
        ++failed;
    };
    if (!g_jxl.bytes.isEmpty())
        run("jxl", g_jxl, &decodeBare<bareJxl>);
    else
        std::printf("jxl: skipped (libjxl or cjxl is missing)\n");
    if (!g_avif.bytes.isEmpty())
        run("avif", g_avif, &decodeBare<bareAvif>);
    else
        std::printf("avif: skipped (libavif or avifenc is missing)\n");
    return failed == 0 ? 0 : 1;
}

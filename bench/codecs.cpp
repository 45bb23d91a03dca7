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

struct Page
{
    QByteArray bytes;
    std::vector<double> pluginTimes;
    std::vector<double> bareTimes;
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
    return times[times.size() / 2];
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

void BM_Plugin(benchmark::State &state, Page *page)
{
    for (auto _ : state) {
        const double start = now();
        const QImage image = throughPlugin(page->bytes);
        const double elapsed = now() - start;
        if (image.size() != PageSize)
            state.SkipWithError("the plug-in did not decode the page");
        state.SetIterationTime(elapsed);
        page->pluginTimes.push_back(elapsed);
    }
}

template<bool (*Decode)(const QByteArray &, std::unique_ptr<uint8_t[]> &)>
void BM_Bare(benchmark::State &state, Page *page)
{
    for (auto _ : state) {
        // A fresh buffer each time, left uninitialised, as the plug-in makes a fresh image.
        std::unique_ptr<uint8_t[]> pixels;
        const double start = now();
        const bool ok = Decode(page->bytes, pixels);
        const double elapsed = now() - start;
        if (!ok)
            state.SkipWithError("the library did not decode the page");
        benchmark::DoNotOptimize(pixels.get());
        state.SetIterationTime(elapsed);
        page->bareTimes.push_back(elapsed);
    }
}

// Each side in turns, so that both meet the same machine conditions; the bars compare the fastest iteration of
// each (noise on a shared machine only ever adds time), the medians are printed beside them.
void registerTurns(const char *name, Page *page, void (*bare)(benchmark::State &, Page *))
{
    for (int round = 0; round < 3; ++round) {
        benchmark::RegisterBenchmark((std::string(name) + "_bare").c_str(), bare, page)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
        benchmark::RegisterBenchmark((std::string(name) + "_plugin").c_str(), BM_Plugin, page)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
    }
}

void printBar(const char *name, const Page &page)
{
    const double plugin = fastest(page.pluginTimes);
    const double bare = fastest(page.bareTimes);
    std::printf("%s: bare %.1f ms, through the plug-in %.1f ms (medians %.1f and %.1f ms), %lld bytes\n", name,
                bare * 1e3, plugin * 1e3, median(page.bareTimes) * 1e3, median(page.pluginTimes) * 1e3,
                static_cast<long long>(page.bytes.size()));
    std::printf("bar: %s_plugin_vs_bare = %.3f (goal <= 1.1)\n", name, bare > 0 ? plugin / bare : 0.0);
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
    if (!g_jxl.bytes.isEmpty())
        registerTurns("jxl", &g_jxl, &BM_Bare<bareJxl>);
    else
        std::printf("jxl: skipped (libjxl or cjxl is missing)\n");
    if (!g_avif.bytes.isEmpty())
        registerTurns("avif", &g_avif, &BM_Bare<bareAvif>);
    else
        std::printf("avif: skipped (libavif or avifenc is missing)\n");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_jxl.bytes.isEmpty())
        printBar("jxl", g_jxl);
    if (!g_avif.bytes.isEmpty())
        printBar("avif", g_avif);
    return 0;
}

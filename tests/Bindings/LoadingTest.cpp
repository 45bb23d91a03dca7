#include "Bindings/Avif/Avif.h"
#include "Bindings/Avif/AvifConfigurationModule.h"
#include "Bindings/CodecModules.h"
#include "Bindings/JpegXL/JpegXLConfigurationModule.h"
#include "Bindings/JpegXL/Jxl.h"
#include "Bindings/NativeLibrary.h"
#include "Shared/Services/ImageCodecs.h"
#include "tests/Bindings/CodecFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <dlfcn.h>

using namespace Tavrel::Bindings;
using JpegXL::Jxl;
using Tavrel::Shared::Services::ImageCodecs;

namespace {

constexpr const char *MissingLibrary = "libtavrel-no-such-library.so.0";

bool installed(const QByteArray &file)
{
    return NativeLibrary(file).isOpen();
}

// The system's libraries must be found where they are installed; elsewhere these tests have nothing to check.
TEST(LoadingTest, TheInstalledLibrariesLoadByTheirSonames)
{
    if (!installed("libjxl.so.0.7") || !installed("libjxl_threads.so.0.7") || !installed("libavif.so.15"))
        GTEST_SKIP() << "needs libjxl 0.7 and libavif 0.11";

    EXPECT_TRUE(Jxl::isLoaded());
    EXPECT_EQ(Jxl::loadedFrom().jxl, QByteArray("libjxl.so.0.7"));
    EXPECT_TRUE(Jxl::acceptsVersion(Jxl::functions().version));
    EXPECT_TRUE(Avif::Avif::isLoaded());
    EXPECT_EQ(Avif::Avif::loadedFrom(), QByteArray("libavif.so.15"));
}

TEST(LoadingTest, OnlyVersionsWithTheInterfaceOfTheseHeadersAreTaken)
{
    // Built against libjxl 0.7 and libavif 0.11 (Debian 12).
    const struct
    {
        uint32_t version;
        bool accepted;
    } jxl[] = {{7000, true}, {7002, true}, {8002, true}, {11001, true}, {6001, false}, {1000000, false}, {0, false}};
    for (const auto &c : jxl)
        EXPECT_EQ(Jxl::acceptsVersion(c.version), c.accepted) << c.version;

    const struct
    {
        const char *version;
        bool accepted;
    } avif[] = {{"0.11.1", true}, {"0.11.0", true}, {"0.11-dev", true}, {"0.10.1", false}, {"0.12.0", false},
                {"1.0.0", false}, {"1.1.1", false}, {"11", false}, {"", false}, {"x.y.z", false}};
    for (const auto &c : avif)
        EXPECT_EQ(Avif::Avif::acceptsVersion(c.version), c.accepted) << c.version;
}

TEST(LoadingTest, CandidatesAreTriedInOrderAndAnIncompleteOneIsPassedOver)
{
    if (!installed("libjxl.so.0.7") || !installed("libjxl_threads.so.0.7") || !installed("libavif.so.15"))
        GTEST_SKIP() << "needs libjxl 0.7 and libavif 0.11";

    const std::optional<Jxl::Loaded> second
        = Jxl::load({{MissingLibrary, "libjxl_threads.so.0.7"}, {"libjxl.so.0.7", "libjxl_threads.so.0.7"}});
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->files.jxl, QByteArray("libjxl.so.0.7"));
    EXPECT_NE(second->threads.JxlResizableParallelRunner, nullptr);

    // Without libjxl_threads JPEG XL is not taken, although identification alone would not need it; nor from a
    // library that lacks the exports (libavif in libjxl's place).
    EXPECT_FALSE(Jxl::load({{"libjxl.so.0.7", MissingLibrary}}).has_value());
    EXPECT_FALSE(Jxl::load({{"libavif.so.15", "libjxl_threads.so.0.7"}}).has_value());
    EXPECT_FALSE(Jxl::load({{"libjxl.so.0.7", "libjxl.so.0.7"}}).has_value());
    EXPECT_FALSE(Jxl::load({}).has_value());

    EXPECT_EQ(Avif::Avif::load({MissingLibrary, "libavif.so.15"})->file, QByteArray("libavif.so.15"));
    EXPECT_FALSE(Avif::Avif::load({"libjxl.so.0.7"}).has_value());
    EXPECT_FALSE(Avif::Avif::load({MissingLibrary}).has_value());
}

TEST(LoadingTest, TheModulesJoinTheImageServicesHookJpegXLFirst)
{
    CodecModules::registerDefault();
    CodecModules::registerDefault();
    ImageCodecs::configureDefault();
    const QStringList ran = ImageCodecs::configuredModules();
    EXPECT_EQ(ran.count(QStringLiteral("JpegXL")), 1);
    EXPECT_EQ(ran.count(QStringLiteral("Avif")), 1);
    EXPECT_LT(ran.indexOf(QStringLiteral("JpegXL")), ran.indexOf(QStringLiteral("Avif")));
    EXPECT_EQ(JpegXL::JpegXLConfigurationModule::isOffered(), Jxl::isLoaded());
    EXPECT_EQ(Avif::AvifConfigurationModule::isOffered(), Avif::Avif::isLoaded());
}

// What a program without one of the libraries sees. Each case runs in a fresh child process, since the binding
// loads once per process: the format is not offered, its files are not read, the other format still is, and
// nothing is said about it.
QtMessageHandler previousHandler = nullptr;
int messages = 0;

void countMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg)
        ++messages;
    previousHandler(type, context, text);
}

// A child's checks: it exits 0 when everything held, else prints what did not and exits 1.
class Findings
{
public:
    void check(bool condition, const char *what)
    {
        if (!condition) {
            std::fprintf(stderr, "failed: %s\n", what);
            m_ok = false;
        }
    }
    [[noreturn]] void exit() const
    {
        std::fflush(stderr);
        std::_Exit(m_ok ? 0 : 1);
    }

private:
    bool m_ok = true;
};

[[noreturn]] void checkWithout(bool withoutJpegXL)
{
    previousHandler = qInstallMessageHandler(countMessages);
    if (withoutJpegXL)
        Jxl::setCandidatesForTesting({{MissingLibrary, MissingLibrary}});
    else
        Avif::Avif::setCandidatesForTesting({MissingLibrary});
    CodecModules::registerDefault();
    ImageCodecs::configureDefault();

    const QByteArray missing = withoutJpegXL ? "jxl" : "avif";
    const QByteArray present = withoutJpegXL ? "avif" : "jxl";
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    const QByteArray png = Tavrel::Testing::CodecFixtures::png(
        Tavrel::Testing::CodecFixtures::flat(QSize(8, 8), Qt::red));
    // A codestream signature, or a file-type box of the AVIF brand, with no image behind it.
    const QByteArray file = (withoutJpegXL ? QByteArray("\xff\x0a", 2)
                                           : QByteArray("\0\0\0\x1c" "ftypavif\0\0\0\0avifmif1miaf", 28))
        + png;

    Findings findings;
    findings.check(
        !(withoutJpegXL ? JpegXL::JpegXLConfigurationModule::isOffered() : Avif::AvifConfigurationModule::isOffered()),
        "the missing format is not offered");
    findings.check(!formats.contains(missing), "the missing format is not listed");
    findings.check(formats.contains(present), "the other format is still listed");
    findings.check(formats.contains("png"), "Qt's own formats are still there");
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    findings.check(QImageReader(&buffer, missing).read().isNull(), "no image from the missing format");
    findings.check(ImageCodecs::configuredModules().contains(QStringLiteral("JpegXL")), "the modules ran");
    findings.check(messages == 0, "nothing was logged");
    findings.exit();
}

bool inProcess(const char *file)
{
    void *handle = ::dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

// What the program does while its application object is made: the libraries open on a thread of their own, and
// the modules, run later on another, find them open and offer both formats.
[[noreturn]] void checkOpenedAhead()
{
    Findings findings;
    std::thread(&CodecModules::openLibraries).join();
    for (const char *file : {"libjxl.so.0.7", "libjxl_threads.so.0.7", "libavif.so.15"})
        findings.check(inProcess(file), file);
    CodecModules::registerDefault();
    ImageCodecs::configureDefault();
    findings.check(JpegXL::JpegXLConfigurationModule::isOffered(), "JPEG XL is offered");
    findings.check(Avif::AvifConfigurationModule::isOffered(), "AVIF is offered");
    findings.exit();
}

TEST(LoadingDeathTest, LibrariesOpenedAheadOnAnotherThreadAreTheOnesTheModulesOffer)
{
    if (!installed("libjxl.so.0.7") || !installed("libjxl_threads.so.0.7") || !installed("libavif.so.15"))
        GTEST_SKIP() << "needs libjxl 0.7 and libavif 0.11";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkOpenedAhead(), ::testing::ExitedWithCode(0), "");
}

TEST(LoadingDeathTest, WithoutLibjxlJpegXLIsNotOfferedAndAvifStillIs)
{
    if (!installed("libavif.so.15"))
        GTEST_SKIP() << "needs libavif for the other half";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkWithout(true), ::testing::ExitedWithCode(0), "");
}

TEST(LoadingDeathTest, WithoutLibavifAvifIsNotOfferedAndJpegXLStillIs)
{
    if (!installed("libjxl.so.0.7") || !installed("libjxl_threads.so.0.7"))
        GTEST_SKIP() << "needs libjxl for the other half";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkWithout(false), ::testing::ExitedWithCode(0), "");
}

} // namespace

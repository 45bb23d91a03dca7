#include "tests/Ui/Support/QmlHarness.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

// The start makes the shared context on a thread of its own; a window's context, made by the render thread for
// its first frame, must still share with it, as the browser engine's contexts do, or the web pages stay empty.
TEST(SharedGlContextTest, AWindowsContextSharesWithTheOneTheStartMadeOnAnotherThread)
{
    // The sanitizer runs draw this suite without GL, so that the driver's own allocations stay out of the leak check.
    if (qgetenv("QT_XCB_GL_INTEGRATION") == "none")
        GTEST_SKIP() << "GL is turned off for this run";
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->isValid());
    EXPECT_EQ(shared->thread(), QCoreApplication::instance()->thread());

    QQuickWindow window;
    window.resize(64, 64);
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.show();
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !frames.isEmpty(); }));
    auto *context = static_cast<QOpenGLContext *>(
        window.rendererInterface()->getResource(&window, QSGRendererInterface::OpenGLContextResource));
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(QOpenGLContext::areSharing(context, shared));
}

} // namespace
} // namespace Tavrel::Testing

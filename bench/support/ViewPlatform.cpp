/*
 * Settles which display the benchmark's window is drawn on, and reports how it is rendered. The
 * constructor makes its choice through environment variables, so it has to run before the
 * application object, which reads them as it is created. A usable choice already in the
 * environment wins, then comes a virtual X server, then the offscreen platform. Once a window
 * exists, reportRenderer() has it draw a frame and tells the render loop by the threads its
 * signals arrive on.
 */
#include "bench/support/ViewPlatform.h"

#include "bench/support/ViewBench.h"

#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>

#include <cstdio>

namespace Tavrel::Bench {

namespace {

QString apiName(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software:
        return QStringLiteral("the software renderer (QPainter)");
    case QSGRendererInterface::OpenGL:
        return QStringLiteral("OpenGL");
    case QSGRendererInterface::Vulkan:
        return QStringLiteral("Vulkan");
    default:
        return QStringLiteral("graphics API %1").arg(int(api));
    }
}

} // namespace

// An empty QT_QPA_PLATFORM counts as unset. "wayland" is left as it is; "xcb" is kept only if
// DISPLAY is set too, and without it falls through to the virtual server like an unset one.
// m_onVirtualDisplay is also true for an xcb display the caller named.
ViewPlatform::ViewPlatform(QSize screen)
    : m_display(screen)
{
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty() && asked != "xcb") {
        std::printf("platform: %s, as QT_QPA_PLATFORM asks\n", asked.constData());
        return;
    }
    if (asked == "xcb" && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("platform: xcb on the display %s, as QT_QPA_PLATFORM and DISPLAY ask\n", qgetenv("DISPLAY").constData());
        m_onVirtualDisplay = true;
        return;
    }
    if (m_display.start()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", m_display.name().toLatin1());
        // Otherwise a library that looks for a Wayland session could still find the user's
        // desktop.
        qunsetenv("WAYLAND_DISPLAY");
        m_onVirtualDisplay = true;
        std::printf("platform: xcb on a virtual X server of its own (Xvfb %s, screen %dx%d, 24 bits)\n",
                    qPrintable(m_display.name()), screen.width(), screen.height());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::printf("platform: offscreen, drawn by the software renderer: no virtual X server (Xvfb) could start\n");
    }
    std::fflush(stdout);
}

void ViewPlatform::reportRenderer(QQuickWindow *window)
{
    struct Seen
    {
        QMutex mutex;
        QThread *rendering = nullptr;
        QThread *swapping = nullptr;
        QString glRenderer;
    };
    // Shared by both slots and this function, so it lives on if a slot is still running on the
    // render thread when the connections are cut.
    auto seen = std::make_shared<Seen>();
    // Direct, so that currentThread() is the thread that emits. With the window as context, an
    // automatic connection would queue the slot to the UI thread, and a threaded loop would look
    // like a basic one.
    const QMetaObject::Connection rendering = QObject::connect(
        window, &QQuickWindow::beforeRendering, window,
        [seen, window] {
            const QMutexLocker lock(&seen->mutex);
            seen->rendering = QThread::currentThread();
            const QSGRendererInterface *renderer = window->rendererInterface();
            if (renderer && renderer->graphicsApi() == QSGRendererInterface::OpenGL) {
                // OpenGL answers only on a thread where a context is current, so the name is read
                // here and not after the wait.
                if (QOpenGLContext *context = QOpenGLContext::currentContext()) {
                    seen->glRenderer = QString::fromLatin1(
                        reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER)));
                }
            }
        },
        Qt::DirectConnection);
    const QMetaObject::Connection swapping = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [seen] {
            const QMutexLocker lock(&seen->mutex);
            seen->swapping = QThread::currentThread();
        },
        Qt::DirectConnection);
    window->update();
    const bool drawn = spinUntil(
        [seen, window] {
            const QMutexLocker lock(&seen->mutex);
            // A window not yet exposed may draw nothing for the first request, so a frame is asked
            // for again until one is swapped.
            if (!seen->swapping)
                window->update();
            return seen->rendering && seen->swapping;
        },
        10s);
    QObject::disconnect(rendering);
    QObject::disconnect(swapping);
    const QSGRendererInterface *renderer = window->rendererInterface();
    const QSGRendererInterface::GraphicsApi api = renderer ? renderer->graphicsApi() : QSGRendererInterface::Unknown;
    QString what = apiName(api);
    // Disconnecting does not wait for a slot already running, so the lock is still needed to read.
    const QMutexLocker lock(&seen->mutex);
    if (!seen->glRenderer.isEmpty())
        what += QStringLiteral(" (%1)").arg(seen->glRenderer);
    QThread *ui = window->thread();
    // Tested first: with no frame drawn `rendering` can be null, which differs from the UI thread
    // and would pass for a render thread.
    if (!drawn) {
        std::printf("renderer: %s; the window drew no frame to tell its render loop by\n", qPrintable(what));
    } else if (seen->rendering != ui) {
        std::printf("renderer: %s on the threaded render loop: frames drawn on a render thread; frameSwapped comes "
                    "on the %s thread\n",
                    qPrintable(what), seen->swapping == ui ? "UI" : "render");
    } else {
        std::printf("renderer: %s on the %s render loop: frames drawn on the UI thread\n", qPrintable(what),
                    api == QSGRendererInterface::Software ? "software" : "basic");
    }
    std::fflush(stdout);
}

} // namespace Tavrel::Bench

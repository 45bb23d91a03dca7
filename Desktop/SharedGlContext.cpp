#include "Desktop/SharedGlContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

// Qt's setter behind QOpenGLContext::globalShareContext(), exported by Qt GUI for the browser engine's own set-up.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace Tavrel::Ui::Desktop {

namespace {

// GLX on X11 (Qt calls XInitThreads) and EGL on Wayland make contexts on any thread; Qt's render thread does.
bool makesContextsOnAnyThread()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1StringView("xcb") || platform.startsWith(QLatin1StringView("wayland"));
}

// As Qt makes its own: the default format, and kept even when it could not be made.
std::unique_ptr<QOpenGLContext> makeContext()
{
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(QSurfaceFormat::defaultFormat());
    (void)context->create();
    return context;
}

} // namespace

SharedGlContext::SharedGlContext()
{
    if (!makesContextsOnAnyThread()) {
        m_context = makeContext();
        return;
    }
    QThread *ui = QCoreApplication::instance()->thread();
    m_making = std::thread([this, ui] {
        std::unique_ptr<QOpenGLContext> context = makeContext();
        // The toolkit uses it on the UI thread; only its own thread may hand it there.
        context->moveToThread(ui);
        m_context = std::move(context);
    });
}

SharedGlContext::~SharedGlContext()
{
    if (m_making.joinable())
        m_making.join();
    if (m_installed && QOpenGLContext::globalShareContext() == m_context.get())
        qt_gl_set_global_share_context(nullptr);
}

void SharedGlContext::install()
{
    if (m_making.joinable())
        m_making.join();
    if (m_installed)
        return;
    qt_gl_set_global_share_context(m_context.get());
    m_installed = true;
}

} // namespace Tavrel::Ui::Desktop

#pragma once

#include <memory>
#include <thread>

class QOpenGLContext;

namespace Tavrel::Ui::Desktop {

// The OpenGL context that every context made after it shares its objects with, which the browser engine of the
// server's web pages needs: the one Qt makes for Qt::AA_ShareOpenGLContexts. Qt makes it inside the application
// object's constructor, where loading the GL driver holds the UI thread for 50 to 90 ms; made here, on a thread of
// its own, the driver loads while the UI thread compiles the main window.
class SharedGlContext
{
public:
    // Once the application object exists: starts making the context, on this thread where the platform is not
    // one known to make contexts on any thread.
    SharedGlContext();
    // Takes the context back from the toolkit and ends it; the application object must still exist.
    ~SharedGlContext();

    SharedGlContext(const SharedGlContext &) = delete;
    SharedGlContext &operator=(const SharedGlContext &) = delete;

    // Before the first window: waits for the context and hands it to the toolkit as the one to share with, made
    // or not (as Qt does: the renderer's check then finds it unusable). Once; later calls change nothing.
    void install();

    // After install(): the context handed to the toolkit. Before, the making thread may still be writing it.
    [[nodiscard]] QOpenGLContext *context() const { return m_context.get(); }

private:
    std::unique_ptr<QOpenGLContext> m_context;
    std::thread m_making;
    bool m_installed = false;
};

} // namespace Tavrel::Ui::Desktop

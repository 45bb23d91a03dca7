#include "Desktop/SharedGlContext.h"

#include <QOpenGLContext>
#include <QThread>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Ui::Desktop::SharedGlContext;

// The toolkit hands the shared context to every context made while it is installed; one left installed after its
// end would be a dangling context for the next window or the browser engine.
TEST(SharedGlContextTest, TheToolkitSharesWithTheContextFromItsInstallToItsEnd)
{
    ASSERT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    {
        SharedGlContext shared;
        EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
        shared.install();
        ASSERT_NE(shared.context(), nullptr);
        EXPECT_EQ(QOpenGLContext::globalShareContext(), shared.context());
        EXPECT_EQ(shared.context()->thread(), QThread::currentThread());
        // A second install changes nothing.
        shared.install();
        EXPECT_EQ(QOpenGLContext::globalShareContext(), shared.context());
    }
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
}

} // namespace
} // namespace Tavrel::Testing

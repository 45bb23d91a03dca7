#include "Shared/Services/CrashReporter.h"
#include "Ui/Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using Shared::Services::CrashReporter;

// An object whose handler lets an exception through, as a slot without its own catch would.
class Throwing : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User) {
            const QString message = QStringLiteral("The view fell over at http://me:hunter2@nas.local/ reading ") +
                                    QDir::homePath() + QStringLiteral("/Pictures/a.png");
            throw std::runtime_error(message.toStdString());
        }
        return QObject::event(event);
    }
};

QMutex g_logMutex;
QStringList g_critical;
QtMessageHandler g_previousHandler = nullptr;

void collectCritical(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg && QByteArray(context.category ? context.category : "") == "tavrel.crash") {
        const QMutexLocker lock(&g_logMutex);
        g_critical.append(message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_critical.clear();
        g_previousHandler = qInstallMessageHandler(collectCritical);
        CrashReporter::setUnhandledHandler([this](std::exception_ptr error, const QString &where) {
            places.append(where);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &caught) {
                messages.append(QString::fromUtf8(caught.what()));
            }
        });
    }
    void TearDown() override
    {
        CrashReporter::setUnhandledHandler({});
        qInstallMessageHandler(g_previousHandler);
    }

    QStringList places;
    QStringList messages;
};

TEST_F(ApplicationTest, AnExceptionThatReachesTheEventLoopIsLoggedAsAFaultAndHandedOnOnce)
{
    ASSERT_NE(dynamic_cast<Ui::Application *>(QCoreApplication::instance()), nullptr);
    Throwing receiver;
    // Sent and posted: both are delivered through the application's notify().
    QEvent sent(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&receiver, &sent));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    EXPECT_NO_THROW(QCoreApplication::sendPostedEvents(&receiver, QEvent::User));

    const QString place = QStringLiteral("event loop, handling User in QObject");
    EXPECT_EQ(places, (QStringList{place, place}));
    // The handler gets the exception itself; what it shows or sends it scrubs on its own.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.constFirst().contains(QStringLiteral("hunter2")));

    const QMutexLocker lock(&g_logMutex);
    ASSERT_EQ(g_critical.size(), 2) << g_critical.join(u'\n').toStdString();
    for (const QString &line : std::as_const(g_critical)) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("fault: "))) << line.toStdString();
        EXPECT_TRUE(line.contains(place)) << line.toStdString();
        // The log keeps no secret and no home folder either.
        EXPECT_TRUE(line.contains(QStringLiteral("http://nas.local/ reading ~/Pictures/a.png"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2")));
        EXPECT_FALSE(line.contains(QDir::homePath()));
    }
}

} // namespace
} // namespace Tavrel::Testing

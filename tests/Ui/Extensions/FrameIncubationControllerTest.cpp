#include "Ui/Extensions/FrameIncubationController.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace Tavrel::Testing {
namespace {

using Ui::Extensions::FrameIncubationController;

// A grid of four columns and three rows in view, a screen of cache on each side, whose cells each take more
// than a frame's first slice to make: at least a millisecond in their completion.
constexpr auto gridScene = R"(
import QtQuick
GridView {
    width: 400; height: 300
    cellWidth: 100; cellHeight: 100
    cacheBuffer: 300
    model: 400
    delegate: Rectangle {
        objectName: "cell"
        required property int index
        width: 100; height: 100
        color: "grey"
        Component.onCompleted: {
            const until = Date.now() + 2;
            while (Date.now() < until) {}
        }
    }
}
)";
constexpr int columns = 4;
constexpr int cellSize = 100;

// The engine with the controller on it, following a window of its own.
class FrameIncubationControllerTest : public ::testing::Test
{
protected:
    FrameIncubationControllerTest()
    {
        m_engine.setIncubationController(&m_controller);
        m_window.resize(400, 300);
    }

    void showWindow()
    {
        m_controller.follow(&m_window);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    // Draws a frame and handles what its swap queued: the controller's slice.
    bool frame()
    {
        QSignalSpy swapped(&m_window, &QQuickWindow::frameSwapped);
        m_window.update();
        if (!swapped.wait(5000))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    void makeGrid()
    {
        QQmlComponent component(&m_engine);
        component.setData(gridScene, QUrl(QStringLiteral("qrc:/tests/IncubatedGrid.qml")));
        m_grid.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(m_grid, nullptr) << component.errorString().toStdString();
        m_grid->setParentItem(m_window.contentItem());
    }

    // The rows of the cells the grid holds now, made and in its content.
    [[nodiscard]] QSet<int> cells() const
    {
        QSet<int> indices;
        const auto items = findItems(m_grid.get(), QStringLiteral("cell"));
        for (QQuickItem *cell : items)
            indices.insert(cell->property("index").toInt());
        return indices;
    }

    // Frames until `done` holds, each frame's count of new cells appended to `made`; false after `most` frames.
    // A frame that came later than the controller waits for one (a loaded machine) is counted in `late`: the
    // timer may have stood in for it.
    bool framesUntil(const std::function<bool()> &done, QList<int> *made = nullptr, int most = 400, int *late = nullptr)
    {
        QSet<int> before = cells();
        QElapsedTimer sinceFrame;
        sinceFrame.start();
        for (int i = 0; i < most && !done(); ++i) {
            if (!frame())
                return false;
            if (late && sinceFrame.restart() >= lateFrameMs)
                ++*late;
            const QSet<int> now = cells();
            if (made)
                made->append(int(QSet<int>(now).subtract(before).size()));
            before = now;
        }
        return done();
    }

    // Two frames at 60 Hz, less a margin: past it the controller's timer incubates without waiting for the frame.
    static constexpr qint64 lateFrameMs = 25;

    QmlWarnings m_warnings;
    QQmlEngine m_engine;
    FrameIncubationController m_controller;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_grid;
};

TEST_F(FrameIncubationControllerTest, ObjectsCompleteWhereNoFramesCome)
{
    enum class Window { NoneFollowed, NeverShown, AtRest, HiddenAfterFrames };
    for (const Window window : {Window::NoneFollowed, Window::NeverShown, Window::AtRest, Window::HiddenAfterFrames}) {
        SCOPED_TRACE(int(window));
        if (window == Window::NeverShown) {
            m_controller.follow(&m_window);
        } else if (window == Window::AtRest || window == Window::HiddenAfterFrames) {
            showWindow();
            ASSERT_TRUE(frame());
            if (window == Window::HiddenAfterFrames)
                m_window.hide();
        }
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nItem { Item {} Item {} }\n", QUrl(QStringLiteral("qrc:/tests/Incubated.qml")));
        QQmlIncubator incubator(QQmlIncubator::Asynchronous);
        component.create(incubator);
        EXPECT_TRUE(incubator.isLoading());
        EXPECT_TRUE(QTest::qWaitFor([&incubator] { return !incubator.isLoading(); }, 5000));
        EXPECT_TRUE(incubator.isReady());
        delete incubator.object();
        m_window.hide();
        m_controller.follow(nullptr);
    }
}

TEST_F(FrameIncubationControllerTest, ARowOfCacheCellsIsMadeOverSeveralFrames)
{
    showWindow();
    makeGrid();
    // The rows in view, the three of the cache below them and the one on the cache's lower edge.
    const auto filled = [this](int firstRow) {
        const QSet<int> made = cells();
        for (int index = firstRow * columns; index < (firstRow + 7) * columns; ++index) {
            if (!made.contains(index))
                return false;
        }
        return true;
    };
    const auto idle = [this] { return m_controller.incubatingObjectCount() == 0; };
    ASSERT_TRUE(framesUntil([&] { return filled(0) && idle(); }));
    ASSERT_TRUE(frame());
    ASSERT_EQ(m_controller.sliceNs(), FrameIncubationController::firstSliceNs);

    // One row down: the row that comes into the cache below is made, a cell or so a frame.
    m_grid->setProperty("contentY", cellSize);
    QList<int> made;
    int late = 0;
    ASSERT_TRUE(framesUntil([&] { return filled(1) && idle(); }, &made, 400, &late));
    if (late == 0) {
        EXPECT_LE(*std::max_element(made.cbegin(), made.cend()), columns / 2) << QTest::toString(made);
        EXPECT_GE(std::count_if(made.cbegin(), made.cend(), [](int n) { return n > 0; }), 2);
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(FrameIncubationControllerTest, ABacklogGrowsTheSliceUntilItIsMadeAndThenTheSliceIsSmallAgain)
{
    showWindow();
    makeGrid();
    // The grid asks for its cache below, three rows, once its first rows are in: more than a few frames' work at
    // the first slice.
    qint64 largest = 0;
    int frames = 0;
    const bool done = framesUntil([&] {
        largest = std::max(largest, m_controller.sliceNs());
        ++frames;
        return cells().size() >= 7 * columns && m_controller.incubatingObjectCount() == 0;
    });
    ASSERT_TRUE(done) << frames;
    EXPECT_GT(largest, FrameIncubationController::firstSliceNs);
    ASSERT_TRUE(frame());
    EXPECT_EQ(m_controller.sliceNs(), FrameIncubationController::firstSliceNs);
}

} // namespace
} // namespace Tavrel::Testing

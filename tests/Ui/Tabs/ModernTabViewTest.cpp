#include "Shared/Models/Enums.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/TabsService.h"
#include "tests/Support/Async.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {
namespace {

// A tab view made from markup, shown in the program's window over whatever page it shows.
class ModernTabViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_harness.start());
        runTask(Shared::Services::Service::initServices());
    }

    QQuickItem *create(const QByteArray &markup)
    {
        QQmlComponent component(m_harness.engine());
        component.setData("import QtQuick\nimport Tavrel.Ui\n" + markup, QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("View.qml"))));
        QObject *made = component.create();
        EXPECT_NE(made, nullptr) << component.errorString().toStdString();
        m_view.reset(qobject_cast<QQuickItem *>(made));
        if (m_view)
            m_view->setParentItem(m_harness.window()->contentItem());
        return m_view.get();
    }

    // Where the item sits in the view, once the view has been laid out.
    [[nodiscard]] QRectF placed(const QString &name) const
    {
        QQuickItem *found = findItem(m_view.get(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        if (!found)
            return {};
        return found->mapRectToItem(m_view.get(), QRectF(0, 0, found->width(), found->height()));
    }

    QmlWarnings m_warnings;
    MainWindowHarness m_harness;
    std::unique_ptr<QQuickItem> m_view;
};

TEST_F(ModernTabViewTest, PaneFlagClosesOnlyBelowTheWideLayout)
{
    for (const auto &[width, open] : {std::pair{887, false}, std::pair{888, true}, std::pair{400, false}}) {
        QQuickItem *view = create("ModernTabView { width: " + QByteArray::number(width) + "; height: 300 }");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(spinUntil([&] { return view->property("isPaneOpen").toBool() == open; }, std::chrono::seconds(2)))
            << "width " << width;
        // It was settled at load and stays so.
        QCoreApplication::processEvents();
        EXPECT_EQ(view->property("isPaneOpen").toBool(), open) << "width " << width;
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ModernTabViewTest, StripSlotsFollowTheTabsAndEndAtTheRight)
{
    Shared::Services::Service::resolve<Shared::Services::TabsService>()->openTab(Shared::Models::Tab::Archives);
    QQuickItem *view = create(R"(
ModernTabView {
    width: 1000; height: 300
    stripHeader: Rectangle { objectName: "Header"; implicitWidth: 10; implicitHeight: 10 }
    fakeTabStripFooter: Rectangle { objectName: "Fake"; implicitWidth: 30; implicitHeight: 10 }
    tabTools: Rectangle { objectName: "Tools"; implicitWidth: 40; implicitHeight: 10 }
    extraFooter: Rectangle { objectName: "Extra"; implicitWidth: 50; implicitHeight: 10 }
}
)");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(spinUntil([&] { return findItem(view, QStringLiteral("TabButton")) && placed(QStringLiteral("TabList")).width() > 0; }));
    ASSERT_TRUE(spinUntil([&] { return qFuzzyCompare(placed(QStringLiteral("Extra")).right(), 1000.0); }))
        << placed(QStringLiteral("Extra")).right();

    const QRectF header = placed(QStringLiteral("Header"));
    const QRectF tabs = placed(QStringLiteral("TabList"));
    const QRectF separator = placed(QStringLiteral("FooterSeparator"));
    const QRectF fake = placed(QStringLiteral("Fake"));
    const QRectF tools = placed(QStringLiteral("Tools"));
    const QRectF extraSeparator = placed(QStringLiteral("ExtraFooterSeparator"));
    const QRectF extra = placed(QStringLiteral("Extra"));

    EXPECT_DOUBLE_EQ(header.left(), 0);
    EXPECT_DOUBLE_EQ(tabs.left(), header.right());
    EXPECT_DOUBLE_EQ(separator.left(), tabs.right() + 3);
    EXPECT_EQ(separator.size(), QSizeF(1, 16));
    EXPECT_DOUBLE_EQ(fake.left(), separator.right() + 3);
    EXPECT_LT(fake.right(), tools.left()) << "free space lies between the two groups";
    EXPECT_DOUBLE_EQ(extraSeparator.left(), tools.right() + 3);
    EXPECT_EQ(extraSeparator.size(), QSizeF(1, 16));
    EXPECT_DOUBLE_EQ(extra.left(), extraSeparator.right() + 3);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing

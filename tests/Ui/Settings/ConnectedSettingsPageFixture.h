#pragma once

#include "Ui/Services/SettingsStorageService.h"
#include "Ui/Views/Controls/ModernPageTab.h"
#include "tests/Ui/Bookmarks/BookmarksTabFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

namespace Tavrel::Testing {

// A settings page in a page stack over the program's window, connected to the fake server (the host page shown), with the real
// services on a fresh home and a generic dialog that answers as the test says.
class ConnectedSettingsPageFixture : public BookmarksTabFixture
{
protected:
    void TearDown() override
    {
        m_tab.reset();
        BookmarksTabFixture::TearDown();
    }

    [[nodiscard]] static QUrl pageUrl(const char *name)
    {
        return QUrl(QStringLiteral("qrc:/Tavrel/Ui/Views/Content/Settings/%1.qml").arg(QString::fromLatin1(name)));
    }

    // Opens the page as the settings tab shows it; false when it did not come.
    bool openPage(const char *name, const QString &objectName)
    {
        QQmlComponent component(m_harness->engine());
        component.setData(QStringLiteral(R"(
import QtQuick
import Tavrel.Ui
ModernPageTab {
    title: "Settings"
    initial: "%1"
    // What the settings tab's content stands on.
    Rectangle { anchors.fill: parent; z: -1; color: Theme.tabContentBackground }
}
)")
                              .arg(pageUrl(name).toString())
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/tests/SettingsPageScene.qml")));
        m_tab.reset(qobject_cast<Ui::Views::Controls::ModernPageTab *>(component.create()));
        EXPECT_NE(m_tab, nullptr) << component.errorString().toStdString();
        if (!m_tab)
            return false;
        m_tab->setParentItem(window()->contentItem());
        m_tab->setSize(window()->contentItem()->size());
        m_tab->setZ(1000);
        return MainWindowHarness::waitFor([&] {
            QQuickItem *current = m_tab->currentPage();
            return current && current->objectName() == objectName && current->x() == 0 && current->opacity() == 1;
        });
    }

    // The page the helpers below act on: the one opened by openPage() unless a test shows its page elsewhere.
    [[nodiscard]] virtual QQuickItem *currentPage() const { return m_tab ? m_tab->currentPage() : nullptr; }

    [[nodiscard]] QQuickItem *pageItem(const QString &name) const
    {
        QQuickItem *found = currentPage() ? findItem(currentPage(), name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Until the item has stood in one place for a few frames' time; false when it kept moving.
    static bool waitUntilStill(QQuickItem *item)
    {
        QPointF last(-1, -1);
        int still = 0;
        return MainWindowHarness::waitFor([&] {
            QTest::qWait(20);
            const QPointF now = item->mapToScene(QPointF(0, 0));
            still = std::exchange(last, now) == now ? still + 1 : 0;
            return still >= 3;
        });
    }

    // Scrolls the item into the page's view and clicks its middle, as the user would.
    void clickOnPage(const QString &name)
    {
        QQuickItem *target = pageItem(name);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        auto *scroller = findItem(currentPage(), QStringLiteral("ScrollViewer"));
        ASSERT_NE(scroller, nullptr);
        // Rows that just unfolded or moved slide into place: the click waits until the target is at rest.
        const auto settle = [&] { return waitUntilStill(target); };
        ASSERT_TRUE(settle());
        auto *content = scroller->property("contentItem").value<QQuickItem *>();
        const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max(0.0, scroller->property("contentHeight").toReal() - scroller->height());
        scroller->setProperty("contentY", std::clamp(top - scroller->height() / 3, 0.0, most));
        ASSERT_TRUE(settle());
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // A combo box's pick by the user.
    void pick(const QString &comboName, int index)
    {
        QQuickItem *combo = pageItem(comboName);
        ASSERT_NE(combo, nullptr);
        combo->setProperty("currentIndex", index);
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index));
    }

    [[nodiscard]] Ui::Services::SettingsStorageService *storage() const
    {
        return dynamic_cast<Ui::Services::SettingsStorageService *>(m_storage.get());
    }

    // Both settings files as they are on disk.
    [[nodiscard]] QByteArray settingsFiles() const
    {
        QByteArray bytes;
        for (const QString &path : {storage()->localFile(), storage()->roamedFile()}) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes += path.toUtf8() + '\n' + file.readAll() + '\n';
        }
        return bytes;
    }

    [[nodiscard]] bool checked(const QString &name) const
    {
        QQuickItem *item = pageItem(name);
        return item && item->property("checked").toBool();
    }

    // Each switch, named like the setting it stores, is flipped by a click: the file holds the new value and the
    // switch shows it.
    void expectSwitchesStoreTheirFlip(std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            SCOPED_TRACE(name);
            const QString control = QString::fromLatin1(name);
            const bool before = checked(control);
            clickOnPage(control);
            EXPECT_EQ(stored(control), QJsonValue(!before));
            EXPECT_EQ(checked(control), !before);
        }
    }

    // A setting as the files hold it, from either file.
    [[nodiscard]] QJsonValue stored(const QString &key) const
    {
        for (const QString &path : {storage()->localFile(), storage()->roamedFile()}) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object();
            if (values.contains(key))
                return values.value(key);
        }
        return QJsonValue(QJsonValue::Undefined);
    }

    // The page as the user sees it, in the light and the dark theme, for a look.
    void saveGrabs(const QString &page)
    {
        const QString folder = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR "/../screenshots")).absolutePath();
        QDir().mkpath(folder);
        for (const auto theme : {Shared::Models::AppTheme::Light, Shared::Models::AppTheme::Dark}) {
            m_platform->changeTheme(theme);
            QCoreApplication::processEvents();
            const QString suffix = theme == Shared::Models::AppTheme::Dark ? QStringLiteral("-dark") : QString();
            EXPECT_TRUE(saveScreenshot(window(), folder + QStringLiteral("/Settings-") + page + suffix
                                                     + QStringLiteral(".png")));
        }
    }

    std::unique_ptr<Ui::Views::Controls::ModernPageTab> m_tab;
};

} // namespace Tavrel::Testing

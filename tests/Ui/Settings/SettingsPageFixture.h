#pragma once

#include "Shared/Models/Enums.h"
#include "Ui/Services/FilesService.h"
#include "tests/Ui/Pages/LoadingPageFixture.h"
#include "tests/Ui/Settings/SettingsPageStack.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QColor>
#include <QQmlContext>
#include <QQmlExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Tavrel::Testing {

// A settings page of the program in the settings tab's page stack, laid over the program's window with the real
// services on the test's fresh HOME, and the stored settings files read back as the user's machine holds them.
class SettingsPageFixture : public DesktopStartFixture
{
protected:
    void TearDown() override
    {
        m_stack.reset();
        DesktopStartFixture::TearDown();
    }

    // Opens the page file ("Profiles.qml") as the stack's first page and waits until it has come to rest.
    void openPage(const QString &file, const QString &pageName)
    {
        ASSERT_TRUE(m_stack.open(m_harness->engine(), m_harness->window(), file, pageName)) << pageName.toStdString();
        ASSERT_TRUE(MainWindowHarness::waitFor([&] {
            QQuickItem *scroller = findItem(page(), QStringLiteral("ScrollViewer"));
            return scroller && scroller->property("contentHeight").toReal() > 0;
        }));
        settle();
    }

    // Rows are placed when the window draws: one frame more, and every row stands where it is shown. A window
    // with nothing new to draw may skip the frame; the rows stand then already.
    void settle() const
    {
        QQuickWindow *window = m_harness->window();
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        MainWindowHarness::waitFor([&] { return frames.count() > 0; }, 300);
    }

    [[nodiscard]] QQuickItem *page() const { return m_stack.page(); }

    [[nodiscard]] QQuickItem *on(const char *objectName) const
    {
        QQuickItem *found = findItem(page(), QString::fromLatin1(objectName));
        EXPECT_NE(found, nullptr) << objectName;
        return found;
    }

    // The one visible item so named anywhere in the window (dialogs included), or null.
    [[nodiscard]] QQuickItem *visible(const QString &objectName) const
    {
        const QList<QQuickItem *> all = findItems(m_harness->window()->contentItem(), objectName);
        QQuickItem *shownOne = nullptr;
        for (QQuickItem *item : all) {
            if (!isShown(item))
                continue;
            if (shownOne)
                return nullptr;
            shownOne = item;
        }
        return shownOne;
    }

    [[nodiscard]] static bool isShown(const QQuickItem *item)
    {
        for (; item; item = item->parentItem()) {
            if (!item->isVisible() || item->opacity() == 0)
                return false;
        }
        return true;
    }

    [[nodiscard]] QString dialogTitle() const
    {
        QQuickItem *title = visible(QStringLiteral("DialogTitle"));
        return title ? title->property("text").toString() : QString();
    }

    // A colour of the program's theme as it is now ("expanderHeaderBackground").
    [[nodiscard]] QColor themeColour(const QString &name) const
    {
        QQmlExpression expression(qmlContext(page()), page(), QStringLiteral("Theme.") + name);
        return expression.evaluate().value<QColor>();
    }

    // Until every row and expander header has eased into the theme's background: a grab shows the theme itself.
    void settleLook() const
    {
        const auto arrived = [this] {
            const QColor wanted = themeColour(QStringLiteral("expanderHeaderBackground"));
            for (QQuickItem *row : findItems(page(), QStringLiteral("Root"))) {
                if (!row->property("grouped").toBool() && row->property("color").value<QColor>() != wanted)
                    return false;
            }
            for (QQuickItem *header : findItems(page(), QStringLiteral("ExpanderHeader"))) {
                auto *background = header->property("background").value<QQuickItem *>();
                if (background && background->property("color").value<QColor>() != wanted)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(MainWindowHarness::waitFor(arrived));
        settle();
    }

    // Scrolls the item into the page's view, then clicks its centre.
    void clickOn(QQuickItem *item) { m_stack.click(item); }

    void typeKeys(const QString &keys) const
    {
        for (const QChar key : keys)
            QTest::keyClick(m_harness->window(), key.toLatin1());
    }

    [[nodiscard]] static QString roamedSettingsPath()
    {
        return QDir(Ui::Services::FilesService().roamingFolder()).filePath(QStringLiteral("RoamedSettings.json"));
    }
    [[nodiscard]] static QString localSettingsPath()
    {
        return QDir(Ui::Services::FilesService().localFolder()).filePath(QStringLiteral("LocalSettings.json"));
    }
    [[nodiscard]] static QString defaultProfilesPath()
    {
        return QDir(Ui::Services::FilesService().roamingFolder()).filePath(QStringLiteral("Profiles.json"));
    }

    [[nodiscard]] static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    [[nodiscard]] static QJsonObject jsonFile(const QString &path)
    {
        return QJsonDocument::fromJson(fileBytes(path)).object();
    }

    // Waits until the stored file holds `value` under `key`.
    static bool waitForStored(const QString &path, const QString &key, const QJsonValue &value)
    {
        return MainWindowHarness::waitFor([&] { return jsonFile(path).value(key) == value; });
    }

    SettingsPageStack m_stack;
};

} // namespace Tavrel::Testing

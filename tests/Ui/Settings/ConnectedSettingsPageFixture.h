#pragma once

#include "Ui/Services/SettingsStorageService.h"
#include "tests/Ui/Bookmarks/BookmarksTabFixture.h"
#include "tests/Ui/Settings/SettingsPageStack.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>

#include <initializer_list>
#include <memory>

namespace Tavrel::Testing {

// A settings page in a page stack over the program's window, connected to the fake server (the host page shown), with the real
// services on a fresh home and a generic dialog that answers as the test says.
class ConnectedSettingsPageFixture : public BookmarksTabFixture
{
protected:
    void TearDown() override
    {
        m_stack.reset();
        BookmarksTabFixture::TearDown();
    }

    // Opens the page as the settings tab shows it; false when it did not come.
    bool openPage(const char *name, const QString &objectName)
    {
        return m_stack.open(m_harness->engine(), window(), QString::fromLatin1(name) + QStringLiteral(".qml"),
                            objectName);
    }

    // The page the helpers below act on: the one opened by openPage() unless a test shows its page elsewhere.
    [[nodiscard]] virtual QQuickItem *currentPage() const { return m_stack.page(); }

    [[nodiscard]] QQuickItem *pageItem(const QString &name) const
    {
        QQuickItem *found = currentPage() ? findItem(currentPage(), name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    static bool waitUntilStill(QQuickItem *item) { return SettingsPageStack::waitUntilStill(item); }

    // Scrolls the item into the page's view and clicks its middle, as the user would.
    void clickOnPage(const QString &name) { m_stack.click(pageItem(name), currentPage()); }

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
        for (const auto theme : {Shared::Models::AppTheme::Light, Shared::Models::AppTheme::Dark}) {
            m_platform->changeTheme(theme);
            QCoreApplication::processEvents();
            const QString suffix = theme == Shared::Models::AppTheme::Dark ? QStringLiteral("-dark") : QString();
            EXPECT_TRUE(saveScreenshot(window(), SettingsPageStack::grabPath(QStringLiteral("Settings-") + page + suffix
                                                                              + QStringLiteral(".png"))));
        }
    }

    SettingsPageStack m_stack;
};
} // namespace Tavrel::Testing

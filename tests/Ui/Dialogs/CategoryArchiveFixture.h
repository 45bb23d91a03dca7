/*
 * Sets the stage for tests of the dialog that puts one archive into categories: a fake server with
 * known content, the program's window pointed at it, and helpers to drive and read the dialog.
 * SetUp fills the server, starts the window and empties the request log; open shows the dialog and
 * waits until its rows match its model. Tests then compare three sides: the rows on screen, the
 * server's own state and the logged requests. The ids kept in m_ids tie category names to request
 * paths. Helpers that go through m_dialog or m_view need open first.
 */
#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/Views/Dialogs/CategoryArchive.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Ui/Support/QmlHarness.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace Tavrel::Testing {

// The program's window, the fake server with five static categories and a dynamic one, and a profile for that
// server made current; the category dialog opened for one archive the way a view model opens it. Only the
// dialog talks to the categories routes, so the request log tells what the dialog sent.
//
// The archive is in "Tab" and "Zed"; the dynamic category's name matches the searches that find "Tab".
class CategoryArchiveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 12;
        // With three archives the first and the last differ: the dialog is opened for the first,
        // the last only fills categories.
        options.library.archives = 3;
        options.library.minPages = 1;
        options.library.maxPages = 2;
        options.files.pageSize = QSize(32, 48);
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());
        for (const Tools::FakeCategory &category : m_server->library().categories())
            m_server->library().removeCategory(category.id);
        m_archive = m_server->library().archives().first();
        const QString other = m_server->library().archives().last().id;
        // The expected strings in the tests list the rows in this order. "ABC" holds only the
        // other archive, so its row must stay unchecked although the category is not empty; "cab"
        // holds nothing.
        addCategory(QStringLiteral("Tab"), {m_archive.id, other});
        addCategory(QStringLiteral("ABC"), {other});
        addCategory(QStringLiteral("Dynamic tab"), {}, QStringLiteral("artist:someone"));
        addCategory(QStringLiteral("cab"), {});
        addCategory(QStringLiteral("Zed"), {m_archive.id});

        // The loading page goes to the first-run page without connecting: the server hears only the dialog.
        writeRoamedSettings(QByteArrayLiteral(R"({"AutoLogin": false, "CrashReporting": false})"));
        m_harness = std::make_unique<MainWindowHarness>();
        ASSERT_TRUE(m_harness->start());

        // The profile carries the server's own address and key, so changing the key on the server
        // later is enough to make it refuse the dialog.
        auto profile = std::make_shared<Shared::Models::ServerProfile>(
            QStringLiteral("Fake"), m_server->baseUrl().toString(), m_server->apiKey(), false);
        Shared::Services::Service::resolve<Shared::Services::SettingsService>()->setProfile(profile);
        ASSERT_TRUE(
            Shared::Services::Service::resolve<Shared::Services::ApiService>()->refreshSettings(*profile, QStringLiteral("en")));
        // Requests made during setup are dropped, so a test can compare the complete log with what
        // the dialog sent.
        m_server->http().clearRequestLog();
    }

    void TearDown() override
    {
        // A test may have closed the dialog itself; m_view is null once the view is destroyed.
        if (m_view && m_view->property("opened").toBool())
            QMetaObject::invokeMethod(m_view, "close");
        // keep writes through a pointer into m_result, so the dialog gets time to answer while the
        // fixture still exists. The outcome is not asserted: teardown goes on when the time runs
        // out.
        MainWindowHarness::waitFor([this] { return m_result.has_value(); }, 3000);
        // Users go before what they use: the task, the dialog, the window, and the server last, so
        // it still runs while the window goes away.
        m_showing.reset();
        m_directDialog.reset();
        m_harness.reset();
        m_server.reset();
    }

    // A search text makes the category dynamic, none leaves it static. Names must be unique within
    // a test: a second category of the same name would replace the first one's id in m_ids.
    void addCategory(const QString &name, const QStringList &archives, const QString &search = {})
    {
        Tools::FakeCategory category;
        category.name = name;
        category.archives = archives;
        category.search = search;
        m_ids.insert(name, m_server->library().addCategory(category));
    }

    // Opens the dialog through the platform when it knows the kind, else on its own over the window, and waits
    // until its categories are there.
    void open(const QString &title)
    {
        auto platform = Shared::Services::Service::resolve<Shared::Services::PlatformService>();
        // The lambda runs on the spot and yields one task for both ways. A dialog made here is
        // kept in m_directDialog because it must live on after open returns, while showAsync still
        // waits for the answer.
        QCoro::Task<Shared::Models::IDialogResult> shown = [&] {
            if (platform->isDialogMapped(Shared::Models::Dialog::CategoryArchive))
                return platform->openDialog(Shared::Models::Dialog::CategoryArchive, {m_archive.id, title});
            m_directDialog = std::make_shared<Ui::Views::Dialogs::CategoryArchive>(m_archive.id, title);
            return m_directDialog->showAsync(m_harness->window());
        }();
        // A QCoro task starts running when it is created, so nothing needs to await this one;
        // m_result stays empty until the dialog has answered.
        m_showing.emplace(keep(std::move(shown), &m_result));

        ASSERT_TRUE(MainWindowHarness::waitFor([this] { return list() != nullptr; })) << "no category list shown";
        // The list is found by object name, the view by its QML id: objectForName looks up "root"
        // in the context the list belongs to.
        QQmlContext *context = qmlContext(list());
        ASSERT_NE(context, nullptr);
        m_view = context->objectForName(QStringLiteral("root"));
        ASSERT_NE(m_view, nullptr);
        // Read back from the view, so the tests get the dialog whichever of the two ways created
        // it.
        m_dialog = qobject_cast<Ui::Views::Dialogs::CategoryArchive *>(m_view->property("dialog").value<QObject *>());
        ASSERT_NE(m_dialog, nullptr);
        // Four, because the dynamic one of the five is left out. The rows are counted as well,
        // since the model can be filled before the list has created its items.
        ASSERT_TRUE(MainWindowHarness::waitFor([this] {
            return m_view->property("opened").toBool() && !m_dialog->loading()
                && m_dialog->data()->allCategories().size() == 4 && rows().size() == shownCount();
        })) << "the categories did not arrive";
    }

    // The task is taken by value so that the coroutine owns it; a reference would dangle once open
    // returns. The target of result must outlive the coroutine.
    static QCoro::Task<> keep(QCoro::Task<Shared::Models::IDialogResult> shown,
                              std::optional<Shared::Models::IDialogResult> *result)
    {
        *result = co_await std::move(shown);
    }

    [[nodiscard]] QQuickItem *windowRoot() const { return m_harness->window()->contentItem(); }
    // Null as long as no list is shown, which is what open waits on.
    [[nodiscard]] QQuickItem *list() const { return findItem(windowRoot(), QStringLiteral("CategoriesList")); }
    [[nodiscard]] QQuickItem *searchBox() const { return findItem(windowRoot(), QStringLiteral("CategorySearch")); }
    // What the model offers after filtering, while rows counts the items on screen; the two can
    // differ until the list has caught up.
    [[nodiscard]] int shownCount() const { return m_dialog->data()->categories()->count(); }

    // The row check boxes the list shows, in list order.
    [[nodiscard]] QList<QQuickItem *> rows() const
    {
        QList<QQuickItem *> found;
        QQuickItem *view = list();
        QQuickItem *content = view ? view->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!content)
            return found;
        // The content item may hold other children than rows, and rows that are hidden, so both
        // name and visibility are checked.
        for (QQuickItem *child : content->childItems()) {
            if (child->objectName() == QLatin1String("CategoryRow") && child->isVisible())
                found.append(child);
        }
        // childItems does not follow the position on screen, so the rows are put in order from top
        // to bottom.
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return found;
    }

    // Null when the category is filtered out or not offered; click turns that into a test failure.
    [[nodiscard]] QQuickItem *row(const QString &name) const
    {
        for (QQuickItem *candidate : rows()) {
            if (candidate->property("text").toString() == name)
                return candidate;
        }
        return nullptr;
    }

    // "Tab+|ABC-|...": each shown row's name, with "+" when its box is checked.
    [[nodiscard]] QString shownRows() const
    {
        // Reads the properties of the items and not the model, so it tells what the user sees.
        // Without rows the result is an empty string.
        QStringList texts;
        for (QQuickItem *candidate : rows()) {
            texts << candidate->property("text").toString()
                    + (candidate->property("checked").toBool() ? QLatin1Char('+') : QLatin1Char('-'));
        }
        return texts.join(u'|');
    }

    void click(QQuickItem *item) const
    {
        ASSERT_NE(item, nullptr);
        // The event goes to the window at the item's middle, so whatever lies on top there
        // receives it. An unscaled item of 200 by 40 with its corner at (300, 150) is clicked at
        // (400, 170).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // The dialog's visible button with this text.
    [[nodiscard]] QQuickItem *button(const QString &text) const
    {
        // The search starts at the parent of the content item, because the buttons lie beside the
        // content and not in it. Starting at the window could find a button of the page behind.
        QQuickItem *popup = qobject_cast<QQuickItem *>(m_view->property("contentItem").value<QObject *>());
        QQuickItem *top = popup ? popup->parentItem() : nullptr;
        return findButton(top, text);
    }

    // Depth first, the item itself before its children; the first match wins.
    static QQuickItem *findButton(QQuickItem *root, const QString &text)
    {
        if (!root)
            return nullptr;
        // inherits compares class names, so no private Qt header is needed. isVisible is also
        // false for an item under a hidden parent.
        if (root->inherits("QQuickAbstractButton") && root->isVisible() && root->property("text").toString() == text)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = findButton(child, text))
                return found;
        }
        return nullptr;
    }

    // The requests of the categories routes, "GET /api/categories", "PUT /api/categories/<id>/<archive>".
    [[nodiscard]] QStringList categoryRequests() const
    {
        QStringList seen;
        for (const Tools::FakeRequest &request : m_server->http().requestLog()) {
            if (request.path.startsWith(QLatin1String("/api/categories")))
                seen << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
        }
        return seen;
    }

    // Asks the server's library and not the dialog, so it shows whether a change really arrived.
    [[nodiscard]] bool onServer(const QString &name) const
    {
        const auto category = m_server->library().category(m_ids.value(name));
        return category && category->archives.contains(m_archive.id);
    }

    // The request that puts the archive into the category ("PUT") or takes it out ("DELETE").
    [[nodiscard]] QString membership(const char *method, const QString &name) const
    {
        // Has the same form as the entries of categoryRequests, so both can be compared as
        // strings.
        return QString::fromLatin1(method) + QStringLiteral(" /api/categories/") + m_ids.value(name)
            + QLatin1Char('/') + m_archive.id;
    }

    // Declared first, so it exists before the window starts and is destroyed after the other
    // members.
    QmlWarnings m_warnings;
    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::unique_ptr<MainWindowHarness> m_harness;
    Tools::FakeArchive m_archive;
    QHash<QString, QString> m_ids;
    std::shared_ptr<Ui::Views::Dialogs::CategoryArchive> m_directDialog;
    std::optional<QCoro::Task<>> m_showing;
    std::optional<Shared::Models::IDialogResult> m_result;
    // The fixture does not own these two; they turn null when their objects are destroyed, and
    // tests check m_view for that.
    QPointer<QObject> m_view;
    QPointer<Ui::Views::Dialogs::CategoryArchive> m_dialog;
};

} // namespace Tavrel::Testing

#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Services/ICreateProfileDialog.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/StubPlatformService.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "tests/Shared/Archives/ArchivesFixture.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace Tavrel::Testing {

// What the profile dialog shows and answers; the dialog is made by the platform's map, so it reaches its test
// through this one script.
struct ProfileDialogScript
{
    struct Shown
    {
        bool editing = false;
        QString name;
        QString address;
        QString apiKey;
        bool integration = false;
    };

    Shared::Models::IDialogResult answer = Shared::Models::IDialogResult::None;
    QString name;
    QString address;
    QString apiKey;
    bool integration = false;
    QList<Shown> shown;

    static ProfileDialogScript *&current()
    {
        static ProfileDialogScript *script = nullptr;
        return script;
    }
};

class ScriptedProfileDialog : public Shared::Services::ICreateProfileDialog
{
public:
    explicit ScriptedProfileDialog(bool editing) : m_editing(editing) {}

    QCoro::Task<Shared::Models::IDialogResult> showAsync(QObject *) override
    {
        ProfileDialogScript &script = *ProfileDialogScript::current();
        script.shown.append({m_editing, m_name, m_address, m_apiKey, m_integration});
        m_name = script.name;
        m_address = script.address;
        m_apiKey = script.apiKey;
        m_integration = script.integration;
        co_return script.answer;
    }

    [[nodiscard]] QString name() const override { return m_name; }
    void setName(const QString &name) override { m_name = name; }
    [[nodiscard]] QString address() const override { return m_address; }
    void setAddress(const QString &address) override { m_address = address; }
    [[nodiscard]] QString apiKey() const override { return m_apiKey; }
    void setApiKey(const QString &apiKey) override { m_apiKey = apiKey; }
    [[nodiscard]] bool integration() const override { return m_integration; }
    void setIntegration(bool integration) override { m_integration = integration; }

private:
    bool m_editing;
    QString m_name;
    QString m_address;
    QString m_apiKey;
    bool m_integration = false;
};

// The platform without a desktop: shows mapped dialogs, answers questions as the test says and keeps the pages,
// questions and launches it was asked for.
class SettingsRecordingPlatform : public Shared::Services::StubPlatformService
{
public:
    struct Question
    {
        QString title;
        QString primary;
        QString secondary;
        QString close;
        QVariant content;
    };
    struct PageRequest
    {
        Shared::Models::Pages page;
        Shared::Models::PagesTransition transition;
    };

    SettingsRecordingPlatform()
    {
        mapDialogToType<ScriptedProfileDialog, bool>(Shared::Models::Dialog::ServerProfile);
    }

    [[nodiscard]] QString getLocalizedString(const QString &key) const override
    {
        static const QHash<QString, QString> texts{
            {QStringLiteral("Settings/Profiles/RemoveDialog/Content"), QStringLiteral("Do you want to remove \"{0}\"?")},
            {QStringLiteral("Settings/Server/WorkerStatus/Text"), QStringLiteral("Status:")},
            {QStringLiteral("Settings/Server/WorkerRunning/Text"), QStringLiteral(" Running")},
            {QStringLiteral("Settings/Server/WorkerStopped/Text"), QStringLiteral(" Stopped")},
            {QStringLiteral("Settings/Server/WorkerUnknown/Text"), QStringLiteral(" Unknown")},
            {QStringLiteral("Settings/Updates/NoChangelog"),
             QStringLiteral("An update was detected but an error occurred while trying to load the changelog")},
            {QStringLiteral("Pages/LoadingPage/UpdateErrorCode"), QStringLiteral("Error code 0x{0:X}")},
        };
        return texts.value(key, key);
    }
    QCoro::Task<Shared::Models::IDialogResult> showDialog(std::shared_ptr<Shared::Services::IDialog> dialog) override
    {
        co_return co_await dialog->showAsync(nullptr);
    }
    QCoro::Task<Shared::Models::IDialogResult> openGenericDialog(QString title, QString primary, QString secondary,
                                                                QString close, QVariant content) override
    {
        questions.append({title, primary, secondary, close, content});
        co_return questionAnswer;
    }
    QCoro::Task<bool> openInBrowser(QUrl address) override
    {
        launched.append(address);
        co_return true;
    }
    void goToPage(Shared::Models::Pages page, Shared::Models::PagesTransition transition, const QVariant &) override
    {
        pages.append({page, transition});
    }

    Shared::Models::IDialogResult questionAnswer = Shared::Models::IDialogResult::None;
    QList<Question> questions;
    QList<QUrl> launched;
    QList<PageRequest> pages;
};

class NoThumbnailDecoding : public Shared::Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray, QSize) override { co_return QImage(); }
};

// The settings page over the fake server's library, connected with the key, with real settings, profiles and
// thumbnail files in the test's XDG tree.
class SettingsPageFixture : public ArchivesFixture
{
protected:
    void SetUp() override
    {
        ArchivesFixture::SetUp();
        if (HasFatalFailure())
            return;
        ProfileDialogScript::current() = &m_dialog;
        m_platform = std::make_shared<SettingsRecordingPlatform>();
        m_images = std::make_shared<Shared::Services::ImagesService>(m_files,
                                                                     std::make_shared<NoThumbnailDecoding>());
        run(m_images->init());
    }

    void TearDown() override
    {
        m_model.reset();
        m_updates.reset();
        m_images.reset();
        m_platform.reset();
        ProfileDialogScript::current() = nullptr;
        if (m_settings)
            run(m_settings->flushProfileSave());
        ArchivesFixture::TearDown();
    }

    // Made on demand, so that a test can first load the library whose namespaces it offers.
    Shared::ViewModels::SettingsPageViewModel &model()
    {
        if (!m_model)
            m_model = std::make_unique<Shared::ViewModels::SettingsPageViewModel>(
                m_settings, m_images, m_service, m_platform, m_updates, m_api, m_tabs, nullptr);
        return *m_model;
    }

    [[nodiscard]] int requests(const QByteArray &method, const QString &pathStart) const
    {
        int count = 0;
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            count += request.method == method && request.path.startsWith(pathStart) ? 1 : 0;
        return count;
    }

    ProfileDialogScript m_dialog;
    std::shared_ptr<SettingsRecordingPlatform> m_platform;
    std::shared_ptr<Shared::Services::ImagesService> m_images;
    // None unless a test sets one before the page is made.
    std::shared_ptr<Shared::Services::UpdatesService> m_updates;
    std::unique_ptr<Shared::ViewModels::SettingsPageViewModel> m_model;
};

} // namespace Tavrel::Testing

/*
 * Gives the settings page tests a page model wired to the fake server, a scripted profile dialog
 * and a recording platform. SetUp publishes the test's dialog script through a static pointer and
 * maps the scripted dialog into the platform; a dialog that is shown logs the fields it was
 * prefilled with and then answers from the script. The page model is built by the first call to
 * model(), so whatever its constructor receives, such as m_updates, has to be set before that
 * call. TearDown lets go of the page before its services, and of both before the base fixture goes
 * down.
 */
#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Services/ICreateProfileDialog.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "tests/Shared/Archives/ArchivesFixture.h"
#include "tests/Shared/ViewModels/Support/RecordingPlatform.h"

#include <QImage>
#include <QList>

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

    // Returns the pointer by reference, so that SetUp can assign through it and TearDown can null
    // it. The function-local static gives all test files that include this header the same
    // pointer.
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
        // Dereferenced unchecked, so a dialog may be shown only between SetUp and TearDown.
        ProfileDialogScript &script = *ProfileDialogScript::current();
        // Recorded before the script's values overwrite the fields: shown keeps what the page
        // passed in, while the getters afterwards return what the user is taken to have typed. The
        // fields change whatever the answer is, so a page that stored them without looking at the
        // answer would be noticed.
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

// Answers each decoding request with a null image, so that the thumbnail service runs without real
// image data.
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
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be looked for here before the members it fills are used.
        if (HasFatalFailure())
            return;
        ProfileDialogScript::current() = &m_dialog;
        m_platform = std::make_shared<RecordingPlatform>();
        // The bool is the constructor argument of the dialog, which tells editing from adding.
        m_platform->mapDialogToType<ScriptedProfileDialog, bool>(Shared::Models::Dialog::ServerProfile);
        m_images = std::make_shared<Shared::Services::ImagesService>(m_files,
                                                                     std::make_shared<NoThumbnailDecoding>());
        run(m_images->init());
    }

    void TearDown() override
    {
        // The page was handed the services below, so it is destroyed ahead of them.
        m_model.reset();
        m_updates.reset();
        m_images.reset();
        m_platform.reset();
        ProfileDialogScript::current() = nullptr;
        // Null when the base SetUp stopped early. The flush runs an event loop task, so it has to
        // come before the base fixture is torn down.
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

    // Counts logged requests with exactly this method and a path that begins with pathStart.
    // "/api/categories/bookmark_link" thus also counts a PUT to that path with a category id after
    // it. Clearing the server's request log sets the count back to zero.
    [[nodiscard]] int requests(const QByteArray &method, const QString &pathStart) const
    {
        int count = 0;
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            count += request.method == method && request.path.startsWith(pathStart) ? 1 : 0;
        return count;
    }

    // Filled by the test before it runs a page command. The answers stay in place for later
    // dialogs, and shown keeps growing over the whole test.
    ProfileDialogScript m_dialog;
    std::shared_ptr<RecordingPlatform> m_platform;
    std::shared_ptr<Shared::Services::ImagesService> m_images;
    // None unless a test sets one before the page is made.
    std::shared_ptr<Shared::Services::UpdatesService> m_updates;
    std::unique_ptr<Shared::ViewModels::SettingsPageViewModel> m_model;
};

} // namespace Tavrel::Testing

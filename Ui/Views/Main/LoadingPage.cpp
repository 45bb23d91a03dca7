#include "Ui/Views/Main/LoadingPage.h"

#include "Shared/Models/Enums.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/LoadingPageViewModel.h"
#include "Ui/App.h"
#include "Ui/Converters/StringToColorConverter.h"
#include "Ui/Resources/ModuleUrl.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace Tavrel::Ui::Views::Main {

namespace {
Q_LOGGING_CATEGORY(lcLoading, "tavrel.pages.loading")
}

using Shared::Models::AppTheme;
using Shared::Services::Service;

LoadingPage::LoadingPage(QObject *parent)
    : Page(parent), m_viewModel(Service::resolve<Shared::ViewModels::LoadingPageViewModel>())
{
}

LoadingPage::~LoadingPage() = default;

QUrl LoadingPage::view() const
{
    return viewUrl();
}

QUrl LoadingPage::viewUrl()
{
    return Resources::moduleUrl(QStringLiteral("Views/Main/LoadingPageView.qml"));
}

void LoadingPage::navigatedTo()
{
    Shared::ViewModels::DetachedCommand::run(appear(), QStringLiteral("showing the loading page"));
}

QCoro::Task<> LoadingPage::appear()
{
    QPointer<LoadingPage> self(this);
    // The frame calls in while it is still placing the view; the work starts in the next turn.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(std::chrono::milliseconds(0));
    co_await turn;
    if (!self)
        co_return;
    applySettings();
    // The view model outlives the page: the pass runs to its end even when another page replaced this one.
    const std::shared_ptr<Shared::ViewModels::LoadingPageViewModel> viewModel = m_viewModel.lock();
    if (viewModel)
        co_await viewModel->startup();
}

std::optional<QColor> LoadingPage::parseReaderBackground(const QString &text)
{
    // The page's colour picker reads and writes the setting by the same rules.
    const QColor colour = Converters::StringToColorConverter::parse(text);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

void LoadingPage::applySettings()
{
    const auto settings = Service::resolve<Shared::Services::SettingsService>();
    AppTheme theme = settings->theme();
    switch (theme) {
    case AppTheme::System:
    case AppTheme::Dark:
    case AppTheme::Light:
        break;
    default:
        // A hand-edited settings file may hold any number; the desktop's choice is the safe reading of it.
        qCWarning(lcLoading) << "the stored theme" << static_cast<int>(theme) << "is unknown; the system's is used";
        theme = AppTheme::System;
        break;
    }
    Service::resolve<Shared::Services::PlatformService>()->changeTheme(theme);

    App *app = App::instance();
    if (!app)
        return;
    const QString stored = settings->readerBackground();
    const std::optional<QColor> colour = parseReaderBackground(stored);
    if (!colour) {
        // Only the colour picker writes the setting, but a damaged or hand-edited file must not stop the start.
        qCWarning(lcLoading).noquote() << "the reader background" << stored << "is no colour; black is used";
        app->setCustomReaderBackground(QColor(0, 0, 0, 255));
        return;
    }
    app->setCustomReaderBackground(*colour);
}

} // namespace Tavrel::Ui::Views::Main

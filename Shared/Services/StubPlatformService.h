#pragma once

#include "Shared/Services/PlatformService.h"

namespace Tavrel::Shared::Services {

// The platform without a desktop: shows nothing, opens nothing, answers every dialog with None at once, and
// gives texts back as their keys. Its maps stay empty, so creating anything by kind raises KeyNotFoundError.
class StubPlatformService : public PlatformService
{
    Q_OBJECT

public:
    explicit StubPlatformService(QObject *parent = nullptr);

    void init() override;
    [[nodiscard]] QString getLocalizedString(const QString &key) const override;
    QCoro::Task<bool> openInBrowser(QUrl address) override;
    QCoro::Task<Models::IDialogResult> showDialog(std::shared_ptr<IDialog> dialog) override;
    QCoro::Task<Models::IDialogResult> openGenericDialog(QString title, QString primaryText, QString secondaryText,
                                                        QString closeText, QVariant content) override;
    QCoro::Task<Models::IDialogResult> openDialog(Models::Dialog kind, QVariantList arguments) override;

    // 0.0.0.0
    [[nodiscard]] Models::Version version() const override;
    void changeTheme(Models::AppTheme theme) override;
    void copyToClipboard(const QString &text) override;
    void goToPage(Models::Pages page, Models::PagesTransition transition, const QVariant &parameter) override;
    [[nodiscard]] bool animationsEnabled() const override;
};

} // namespace Tavrel::Shared::Services

#pragma once

#include "Ui/Views/Page.h"

#include <QVariantList>

#include <memory>

namespace Tavrel::Shared::Services {
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Views::Main {

// The page shown when there is no profile to connect to: a greeting and the saved profiles. Its actions are the
// settings page view model's commands; the page itself only hands the view the profile list.
class FirstRunPage : public Tavrel::Ui::Views::Page
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are created by the platform service")
    // The saved profiles (ServerProfile objects) in their stored order, following every change of the list.
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY profilesChanged)

public:
    explicit FirstRunPage(QObject *parent = nullptr);
    ~FirstRunPage() override;

    [[nodiscard]] QUrl view() const override;

    // The settings service's list as QML's type checker can follow it (it cannot follow a QList<QObject *>).
    [[nodiscard]] QVariantList profiles() const;

Q_SIGNALS:
    void profilesChanged();

private:
    // Weakly: the platform service owns the page, and the settings service holds the platform service.
    std::weak_ptr<Shared::Services::SettingsService> m_settings;
};

} // namespace Tavrel::Ui::Views::Main

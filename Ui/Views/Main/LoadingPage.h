#pragma once

#include "Ui/Views/Page.h"

#include <QColor>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Tavrel::Shared::ViewModels {
class LoadingPageViewModel;
} // namespace Tavrel::Shared::ViewModels

namespace Tavrel::Ui::Views::Main {

// The first page of the program, and the page shown again whenever the core reconnects. Its view shows the
// shared loading view model; each showing applies the theme and the reader background from the settings and
// runs the view model's start-up pass.
class LoadingPage : public Tavrel::Ui::Views::Page
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are created by the platform service")

public:
    explicit LoadingPage(QObject *parent = nullptr);
    ~LoadingPage() override;

    [[nodiscard]] QUrl view() const override;
    // The view, known before any page is made (the start compiles it ahead).
    [[nodiscard]] static QUrl viewUrl();

    // Starts appear() without waiting for it; what it raises reaches the crash reporter.
    void navigatedTo() override;

    // One showing: a turn of the event loop (the view is attached by then), the theme, the reader background,
    // then the start-up pass.
    QCoro::Task<> appear();

    // The reader background a setting text stands for: "#AARRGGBB", "#RRGGBB" or a colour name; none for a
    // text that is no colour.
    [[nodiscard]] static std::optional<QColor> parseReaderBackground(const QString &text);

private:
    void applySettings();

    // Weakly: the view model is the container's and holds the platform service, which owns the page.
    std::weak_ptr<Shared::ViewModels::LoadingPageViewModel> m_viewModel;
};

} // namespace Tavrel::Ui::Views::Main

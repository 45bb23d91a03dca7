#pragma once

#include "Ui/Views/Page.h"

namespace Tavrel::Ui::Views::Main {

class HostTabPage : public Tavrel::Ui::Views::Page
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are created by the platform service")

public:
    explicit HostTabPage(QObject *parent = nullptr);

    [[nodiscard]] QUrl view() const override;
};

} // namespace Tavrel::Ui::Views::Main

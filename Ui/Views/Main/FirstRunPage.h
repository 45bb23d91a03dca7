#pragma once

#include "Ui/Views/Page.h"

namespace Tavrel::Ui::Views::Main {

class FirstRunPage : public Tavrel::Ui::Views::Page
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are created by the platform service")

public:
    explicit FirstRunPage(QObject *parent = nullptr);

    [[nodiscard]] QUrl view() const override;
};

} // namespace Tavrel::Ui::Views::Main

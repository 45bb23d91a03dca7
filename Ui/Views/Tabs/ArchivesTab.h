#pragma once

#include "Ui/Views/Controls/ModernTab.h"

namespace Tavrel::Ui::Views::Tabs {

// The library tab: one per profile, always first in the strip.
class ArchivesTab : public Tavrel::Ui::Views::Controls::ModernTab
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tabs are created by the tabs service")

public:
    explicit ArchivesTab(QObject *parent = nullptr);

    [[nodiscard]] QUrl view() const override;
};

} // namespace Tavrel::Ui::Views::Tabs

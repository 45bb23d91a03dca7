#pragma once

#include "Ui/Views/Controls/ModernTab.h"
#include "Ui/Views/Tabs/Content/ArchivesTabContent.h"

namespace Tavrel::Ui::Views::Tabs {

// The library tab: one per profile, always first in the strip, not closable. Its strip control is a refresh
// button (the content view hands it over); its saved state is its kind alone.
class ArchivesTab : public Tavrel::Ui::Views::Controls::ModernTab
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tabs are created by the tabs service")
    Q_PROPERTY(Tavrel::Ui::Views::Tabs::Content::ArchivesTabContent *tabContent READ tabContent CONSTANT)

public:
    explicit ArchivesTab(QObject *parent = nullptr);
    ~ArchivesTab() override;

    [[nodiscard]] QUrl view() const override;
    // The view, known before any page is made (the start compiles it ahead).
    [[nodiscard]] static QUrl viewUrl();
    [[nodiscard]] Content::ArchivesTabContent *tabContent() const { return m_content; }
    [[nodiscard]] bool closable() const override { return false; }
    // Library.
    [[nodiscard]] int iconGlyph() const override { return 0xE1D3; }

    // The strip's refresh button.
    Q_INVOKABLE void refreshCommand();

private:
    Content::ArchivesTabContent *m_content;
};

} // namespace Tavrel::Ui::Views::Tabs

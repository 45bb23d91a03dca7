#pragma once

#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/Main/Archive.h"
#include "Ui/Views/Controls/ModernTab.h"
#include "Ui/Views/Tabs/Content/ArchiveTabContent.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace Tavrel::Ui::Views::Tabs {

// The tab of one archive: its page (ArchiveTabContent) as the content, the title in the header with the
// reader's position after it while the reader is open, the whole title as the tooltip, the bookmark's icon, and
// the reader settings and refresh buttons in the strip.
//
// The tabs service builds a tab for every open request and drops one whose archive already has a tab, disposing
// it at once: the content's load starts once the tab is kept (or on the next turn of the event loop), so such a
// tab never loads.
class ArchiveTab : public Tavrel::Ui::Views::Controls::ModernTab
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tabs are created by the tabs service")
    Q_PROPERTY(Tavrel::Ui::Views::Tabs::Content::ArchiveTabContent *content READ content CONSTANT)
    // The platform's icon for a bookmarked archive, or for one without a bookmark.
    Q_PROPERTY(QVariant icon READ icon NOTIFY iconChanged)

public:
    // The view alone: no archive, no loading.
    explicit ArchiveTab(QObject *parent = nullptr);
    // An open request: `next` is the group previous and next move in (empty without one).
    ArchiveTab(Shared::Models::Main::Archive archive, QList<Shared::Models::Main::Archive> next);
    // A session restore with the tab's saved state.
    ArchiveTab(Shared::Models::Main::Archive archive, Shared::Models::ArchiveTabState state);
    ~ArchiveTab() override;

    [[nodiscard]] QUrl view() const override;
    [[nodiscard]] Content::ArchiveTabContent *content() const { return m_content; }
    [[nodiscard]] QVariant icon() const;
    [[nodiscard]] int iconGlyph() const override;

    [[nodiscard]] std::shared_ptr<Shared::Models::TabState> getTabState() const override;
    void requestRedraw() override;
    void kept() override;
    void dispose() override;

    // What follows the title in the header: " (position/pages)" while the reader is open, else nothing.
    [[nodiscard]] static QString positionText(bool readerOpen, int position, int pages);

Q_SIGNALS:
    void iconChanged();

private:
    void wire();
    void updateHeader();

    Content::ArchiveTabContent *m_content = nullptr;
};

} // namespace Tavrel::Ui::Views::Tabs

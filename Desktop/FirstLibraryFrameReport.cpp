#include "Desktop/FirstLibraryFrameReport.h"

#include "Ui/Views/Items/ArchiveCell.h"
#include "Ui/Views/Items/GenericArchiveItem.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace Tavrel::Ui::Desktop {

namespace {

using Views::Items::ArchiveCell;
using Views::Items::GenericArchiveItem;

// The opacity the item is drawn with, its ancestors' included.
qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// A card in view and where it lies in the scene: a grid's resting cell holds its card out of the scene and
// draws it itself.
struct CardInView
{
    GenericArchiveItem *card = nullptr;
    QRectF rect;
};

// The visible cards under `item` that lie at least partly in `view` (scene coordinates). A grid keeps the cards it
// recycles hidden; a card holds no other card.
void collectCards(QQuickItem *item, const QRectF &view, QList<CardInView> &cards)
{
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible())
            continue;
        if (auto *cell = qobject_cast<ArchiveCell *>(child)) {
            const QRectF rect = cell->mapRectToScene(cell->cardRect());
            if (cell->card() && rect.intersects(view))
                cards.append({cell->card(), rect});
            continue;
        }
        if (auto *card = qobject_cast<GenericArchiveItem *>(child)) {
            const QRectF rect = card->mapRectToScene(card->boundingRect());
            if (rect.intersects(view))
                cards.append({card, rect});
            continue;
        }
        collectCards(child, view, cards);
    }
}

QQuickItem *findVisibleNamed(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findVisibleNamed(child, name))
            return found;
    }
    return nullptr;
}

long long monotonicNanoseconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

} // namespace

std::unique_ptr<FirstLibraryFrameReport> FirstLibraryFrameReport::install(QQuickWindow *window)
{
    const QByteArray asked = qgetenv(variable);
    if (!window || asked.isEmpty() || asked == "0")
        return nullptr;
    return std::make_unique<FirstLibraryFrameReport>(window, stdout);
}

FirstLibraryFrameReport::FirstLibraryFrameReport(QQuickWindow *window, std::FILE *out)
    : m_window(window), m_out(out)
{
    // The swap and the synchronisation run on the render thread (or on this one, by the basic render loop);
    // the look at the items runs here, after the frame's polish, when the items are laid out as drawn.
    m_connections = {
        connect(window, &QQuickWindow::afterAnimating, this, &FirstLibraryFrameReport::onAfterAnimating,
                Qt::DirectConnection),
        connect(window, &QQuickWindow::beforeSynchronizing, this, &FirstLibraryFrameReport::onBeforeSynchronizing,
                Qt::DirectConnection),
        connect(window, &QQuickWindow::frameSwapped, this, &FirstLibraryFrameReport::onFrameSwapped,
                Qt::DirectConnection),
    };
}

FirstLibraryFrameReport::~FirstLibraryFrameReport()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
}

FirstLibraryFrameReport::Stage FirstLibraryFrameReport::stageOf(QQuickItem *grid, int columns)
{
    if (!grid || !grid->isVisible() || columns < 1)
        return Stage::None;
    const QRectF view = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
    QList<CardInView> cards;
    collectCards(grid, view, cards);
    qreal top = std::numeric_limits<qreal>::max();
    for (const CardInView &card : std::as_const(cards))
        top = std::min(top, card.rect.y());
    QList<GenericArchiveItem *> row;
    for (const CardInView &card : std::as_const(cards)) {
        if (std::abs(card.rect.y() - top) < 0.5)
            row.append(card.card);
    }
    if (row.size() < columns)
        return Stage::None;
    const qreal above = effectiveOpacity(grid);
    const bool covers = above > 0 && std::all_of(row.cbegin(), row.cend(), [](const GenericArchiveItem *card) {
        return card->isShown();
    });
    if (!covers)
        return Stage::LaidOut;
    const bool opaque = above >= 1 && std::all_of(row.cbegin(), row.cend(), [](const GenericArchiveItem *card) {
        return effectiveOpacity(card->fadeTarget()) >= 1;
    });
    return opaque ? Stage::Opaque : Stage::Covers;
}

const char *FirstLibraryFrameReport::name(Stage stage)
{
    switch (stage) {
    case Stage::LaidOut:
        return "laid-out";
    case Stage::Covers:
        return "covers";
    case Stage::Opaque:
        return "opaque";
    case Stage::None:
        break;
    }
    return "none";
}

QQuickItem *FirstLibraryFrameReport::findGrid()
{
    if (m_grid && m_grid->isVisible())
        return m_grid;
    m_grid = m_window ? findVisibleNamed(m_window->contentItem(), QStringLiteral("ArchivesGrid")) : nullptr;
    return m_grid;
}

FirstLibraryFrameReport::Stage FirstLibraryFrameReport::stageNow()
{
    QQuickItem *grid = findGrid();
    // The grid's own count of the cards its first row holds: all its columns, or fewer archives.
    return grid ? stageOf(grid, grid->property("usedColumns").toInt()) : Stage::None;
}

void FirstLibraryFrameReport::onAfterAnimating()
{
    if (m_reported.load() >= int(Stage::Opaque)) {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            disconnect(connection);
        return;
    }
    m_pending.store(std::max(m_pending.load(), int(stageNow())));
}

void FirstLibraryFrameReport::onBeforeSynchronizing()
{
    m_synchronized.store(m_pending.load());
}

void FirstLibraryFrameReport::onFrameSwapped()
{
    const int reached = m_synchronized.load();
    int reported = m_reported.load();
    if (reached <= reported)
        return;
    const long long now = monotonicNanoseconds();
    for (++reported; reported <= reached; ++reported)
        std::fprintf(m_out, "tavrel-first-library-frame %s %lld\n", name(Stage(reported)), now);
    std::fflush(m_out);
    m_reported.store(reached);
}

} // namespace Tavrel::Ui::Desktop

#include "Ui/Views/Items/CardReveals.h"

#include "Ui/Views/Items/GenericArchiveItem.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace Tavrel::Ui::Views::Items {

namespace {

// Shows of cards out of view in one frame: a row comes into the cache every eight frames or so at a brisk
// scroll, six cards, so one a frame keeps up.
constexpr int perFrame = 1;

} // namespace

CardReveals::CardReveals(QQuickWindow *window)
    : QObject(window), m_window(window)
{
    // After the polish and before the sync, on the UI thread with either render loop: a card shown here is
    // drawn in this frame, at the place the polish gave it.
    connect(window, &QQuickWindow::afterAnimating, this, &CardReveals::frame);
}

CardReveals *CardReveals::of(QQuickWindow *window, bool make)
{
    auto *reveals = window->findChild<CardReveals *>(QString(), Qt::FindDirectChildrenOnly);
    if (!reveals && make)
        reveals = new CardReveals(window);
    return reveals;
}

bool CardReveals::defer(GenericArchiveItem *card)
{
    QQuickWindow *window = card->window();
    if (!window || !window->isExposed() || card->width() <= 0 || card->height() <= 0 || inView(card))
        return false;
    CardReveals *reveals = of(window, true);
    if (std::find(reveals->m_waiting.begin(), reveals->m_waiting.end(), card) == reveals->m_waiting.end())
        reveals->m_waiting.emplace_back(card);
    window->update();
    return true;
}

void CardReveals::drop(GenericArchiveItem *card)
{
    QQuickWindow *window = card->window();
    CardReveals *reveals = window ? of(window, false) : nullptr;
    if (!reveals)
        return;
    std::erase_if(reveals->m_waiting, [card](const QPointer<GenericArchiveItem> &waiting) { return waiting == card; });
}

bool CardReveals::inView(const QQuickItem *item)
{
    const QQuickWindow *window = item->window();
    if (!window)
        return false;
    QRectF visible(0, 0, window->width(), window->height());
    for (const QQuickItem *above = item->parentItem(); above; above = above->parentItem()) {
        if (above->clip())
            visible &= above->mapRectToScene(above->clipRect());
    }
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersects(visible);
}

void CardReveals::frame()
{
    if (m_waiting.empty())
        return;
    int left = perFrame;
    std::vector<QPointer<GenericArchiveItem>> waiting;
    waiting.swap(m_waiting);
    for (const QPointer<GenericArchiveItem> &card : waiting) {
        if (!card)
            continue;
        const bool elsewhere = card->window() != m_window;
        if (elsewhere || inView(card)) {
            card->reveal();
        } else if (left > 0) {
            --left;
            card->reveal();
        } else {
            m_waiting.push_back(card);
        }
    }
    if (!m_waiting.empty())
        m_window->update();
}

} // namespace Tavrel::Ui::Views::Items

#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QQuickItem;
class QQuickWindow;

namespace Tavrel::Ui::Views::Items {

class GenericArchiveItem;

// The shows of a window's cards that lie where the window shows nothing, one card a frame. A scroll binds a row
// of cards in the grid's cache at a time, and their covers come back together: shown at once, the row's texts
// would all be laid out in one frame, before any of them is seen. A waiting card that comes into view is shown
// in the frame that draws it there, as is one that leaves the window.
//
// UI thread; one per window, made with the first card that waits.
class CardReveals : public QObject
{
    Q_OBJECT

public:
    // Whether the card's show waits for a later frame; false where it shows now (in view, no window shown, no
    // size yet).
    static bool defer(GenericArchiveItem *card);
    // The card's show no longer waits (a hide came).
    static void drop(GenericArchiveItem *card);
    // Whether any part of the item lies inside the window and every clipping item above it.
    [[nodiscard]] static bool inView(const QQuickItem *item);

private:
    explicit CardReveals(QQuickWindow *window);
    [[nodiscard]] static CardReveals *of(QQuickWindow *window, bool make);
    void frame();

    QQuickWindow *m_window;
    std::vector<QPointer<GenericArchiveItem>> m_waiting;
};

} // namespace Tavrel::Ui::Views::Items

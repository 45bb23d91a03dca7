#include "Ui/Views/Items/ArchiveCell.h"

#include "Shared/Extensions/HandOff.h"
#include "Shared/Extensions/PoolTask.h"
#include "Ui/Extensions/Animations.h"
#include "Ui/Views/Controls/GlyphIcon.h"
#include "Ui/Views/Controls/VirtualImage.h"
#include "Ui/Views/Items/GenericArchiveItem.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QHoverEvent>
#include <QLinearGradient>
#include <QMarginsF>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QRegion>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QTextLayout>
#include <QTextOption>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace Tavrel::Ui::Views::Items {

using Controls::VirtualImage;
using Shared::Extensions::HandOff;
using Shared::Extensions::PoolTask;

namespace {

// The card's missing-image mark, as its look draws it.
constexpr int missingGlyph = 0xE8CD;
constexpr int missingGlyphSize = 34;
// The badges: 4 in from the band's lower corners, a hairline edge, the text inside 6, 2, 6, 2.
constexpr qreal badgeMargin = 4;
constexpr qreal badgeEdge = 1;
const QMarginsF badgePadding(6, 2, 6, 2);
const QMarginsF titlePadding(5, 1, 5, 1);
const QMarginsF tagsPadding(2, 0, 2, 0);

// The frame pictures, read once per address on the UI thread.
QImage framePicture(const QUrl &url)
{
    static QHash<QUrl, QImage> pictures;
    const auto found = pictures.constFind(url);
    if (found != pictures.constEnd())
        return *found;
    const QString path = url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile();
    const QImage picture = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pictures.insert(url, picture);
    return picture;
}

// `from` drawn into `to` from the top left, repeated where `to` is larger: a border image's repeat.
void tile(QPainter &painter, const QImage &image, const QRect &from, const QRect &to)
{
    if (from.isEmpty() || to.isEmpty())
        return;
    for (int y = to.top(); y <= to.bottom(); y += from.height()) {
        for (int x = to.left(); x <= to.right(); x += from.width()) {
            const int width = std::min(from.width(), to.right() + 1 - x);
            const int height = std::min(from.height(), to.bottom() + 1 - y);
            painter.drawImage(QPoint(x, y), image, QRect(from.topLeft(), QSize(width, height)));
        }
    }
}

// The frame's nine pieces: corners copied, edges and middle repeated.
void drawFrame(QPainter &painter, const QImage &frame, const QSize &size, int border)
{
    const int columnsFrom[4] = {0, border, frame.width() - border, frame.width()};
    const int columnsTo[4] = {0, border, size.width() - border, size.width()};
    const int rowsFrom[4] = {0, border, frame.height() - border, frame.height()};
    const int rowsTo[4] = {0, border, size.height() - border, size.height()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect from(QPoint(columnsFrom[column], rowsFrom[row]),
                             QPoint(columnsFrom[column + 1] - 1, rowsFrom[row + 1] - 1));
            const QRect to(QPoint(columnsTo[column], rowsTo[row]),
                           QPoint(columnsTo[column + 1] - 1, rowsTo[row + 1] - 1));
            tile(painter, frame, from, to);
        }
    }
}

// A line of text laid out as a Qt Quick Text does, in a line of `width`.
QTextLine layOut(QTextLayout &layout, qreal width)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

void prepare(QTextLayout &layout, Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
}

// The size a Text's line of `text` takes unbounded, less its padding: as wide as its text and as high as the
// line's whole pixels.
QSizeF lineSize(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    prepare(layout, Qt::AlignLeft);
    const QTextLine line = layOut(layout, std::numeric_limits<qreal>::max() / 4);
    return QSizeF(line.naturalTextWidth(), std::ceil(line.height()));
}

// A rectangle as the software renderer fills it: at the nearest pixel, in whole pixels.
QRectF onPixels(const QRectF &rect)
{
    return QRectF(qRound(rect.x()), qRound(rect.y()), std::ceil(rect.width()), std::ceil(rect.height()));
}

// One line of text in `box` as a Qt Quick Text lays it out: inside its padding, centred across the height left,
// cut with an ellipsis where it is wider than the line.
void drawLine(QPainter &painter, const QRectF &box, const QMarginsF &padding, Qt::Alignment alignment,
              const QFont &font, const QColor &color, const QString &text)
{
    if (text.isEmpty())
        return;
    const qreal width = box.width() - padding.left() - padding.right();
    QTextLayout layout(text, font);
    prepare(layout, alignment);
    QTextLine line = layOut(layout, width);
    if (line.naturalTextWidth() > width) {
        layout.setText(QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
        line = layOut(layout, width);
    }
    const qreal top = box.top() + padding.top() + (box.height() - padding.top() - padding.bottom() - line.height()) / 2;
    painter.setPen(color);
    layout.draw(&painter, QPointF(box.left() + padding.left(), top));
}

// A badge over a lower corner of the band: a rounded edge darker along the bottom around the accent fill.
void drawBadge(QPainter &painter, const ArchiveCell::Look &look, const QRectF &band, const QString &text,
               bool onLeft)
{
    if (text.isEmpty())
        return;
    const QSizeF textSize = lineSize(look.badgeFont, text);
    const qreal width = textSize.width() + badgePadding.left() + badgePadding.right() + 2 * badgeEdge;
    const qreal height = textSize.height() + badgePadding.top() + badgePadding.bottom() + 2 * badgeEdge;
    const qreal x = onLeft ? band.left() + badgeMargin : band.right() - badgeMargin - width;
    const QRectF outer(x, band.bottom() - badgeMargin - height, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF filled = onPixels(outer);
    QLinearGradient edge(filled.topLeft(), filled.bottomLeft());
    edge.setColorAt(0, look.badgeBorder);
    edge.setColorAt(1 - badgeEdge / height, look.badgeBorder);
    edge.setColorAt(1, look.badgeBorderBottom);
    painter.setBrush(edge);
    painter.drawRoundedRect(filled, look.cornerRadius, look.cornerRadius);
    const QRectF inner = outer.adjusted(badgeEdge, badgeEdge, -badgeEdge, -badgeEdge);
    painter.setBrush(look.badgeFill);
    painter.drawRoundedRect(onPixels(inner), look.cornerRadius - badgeEdge, look.cornerRadius - badgeEdge);
    painter.restore();
    drawLine(painter, inner, badgePadding, Qt::AlignLeft, look.badgeFont, look.badgeForeground, text);
}

} // namespace

// The pictures the pool's paints finished, until the UI thread takes them all at one turn: a row of cells would
// otherwise cost it a posted call for every picture, each behind the frame being drawn.
struct ArchiveCardPool::Paints
{
    QMutex mutex;
    QList<std::pair<quint64, QImage>> ready;
    bool posted = false;
    // Cleared when the pool goes: a picture painted after that has nobody to go to.
    ArchiveCardPool *pool = nullptr;

    void put(quint64 ticket, QImage picture)
    {
        const QMutexLocker locked(&mutex);
        if (!pool)
            return;
        ready.append({ticket, std::move(picture)});
        if (std::exchange(posted, true))
            return;
        ArchiveCardPool *receiver = pool;
        HandOff::invoke(receiver, [receiver] { receiver->takePaints(); });
    }
};

ArchiveCardPool::ArchiveCardPool(QObject *parent)
    : QObject(parent), m_paints(std::make_shared<Paints>())
{
    m_paints->pool = this;
}

ArchiveCardPool::~ArchiveCardPool()
{
    QObject::disconnect(m_sceneGraphReady);
    QObject::disconnect(m_frameSwapped);
    const QMutexLocker locked(&m_paints->mutex);
    m_paints->pool = nullptr;
}

void ArchiveCardPool::schedulePaint(ArchiveCell *cell)
{
    m_paintsDue.append(cell);
    if (!std::exchange(m_paintsPosted, true))
        QMetaObject::invokeMethod(this, &ArchiveCardPool::startPaints, Qt::QueuedConnection);
}

void ArchiveCardPool::startPaints()
{
    m_paintsPosted = false;
    const QList<ArchiveCell *> due = std::exchange(m_paintsDue, {});
    for (ArchiveCell *cell : due)
        cell->startPaint();
}

void ArchiveCardPool::paint(ArchiveCell *cell, quint64 generation, std::function<QImage()> painting)
{
    const quint64 ticket = ++m_lastTicket;
    m_paintsRunning.insert(ticket, {cell, generation});
    PoolTask::run([paints = m_paints, ticket, painting = std::move(painting)] { paints->put(ticket, painting()); });
}

void ArchiveCardPool::takePaints()
{
    QList<std::pair<quint64, QImage>> taken;
    {
        const QMutexLocker locked(&m_paints->mutex);
        taken.swap(m_paints->ready);
        m_paints->posted = false;
    }
    for (auto &[ticket, picture] : taken) {
        const Painting painting = m_paintsRunning.take(ticket);
        if (painting.cell)
            painting.cell->paintDone(painting.generation, std::move(picture));
    }
}

void ArchiveCardPool::setCard(QQmlComponent *card)
{
    if (m_card == card)
        return;
    m_card = card;
    Q_EMIT cardChanged();
}

void ArchiveCardPool::setMostSpareCards(int most)
{
    if (m_mostSpareCards == most)
        return;
    m_mostSpareCards = most;
    while (m_spares.size() > std::max(0, most))
        m_spares.takeLast()->deleteLater();
    Q_EMIT mostSpareCardsChanged();
    Q_EMIT spareCardsChanged();
}

void ArchiveCardPool::setFrame(const QUrl &frame)
{
    if (m_frame == frame)
        return;
    m_frame = frame;
    m_frameImage = framePicture(frame);
    themeChange();
}

void ArchiveCardPool::assignLayout(int &field, int value)
{
    if (field == value)
        return;
    field = value;
    for (ArchiveCell *cell : std::as_const(m_cells))
        cell->layoutChange();
    Q_EMIT layoutChanged();
}

void ArchiveCardPool::themeChange()
{
    for (ArchiveCell *cell : std::as_const(m_cells))
        cell->themeChange();
    Q_EMIT themeChanged();
}

GenericArchiveItem *ArchiveCardPool::take(ArchiveCell *cell)
{
    GenericArchiveItem *card = nullptr;
    if (!m_spares.isEmpty()) {
        card = m_spares.takeLast();
        Q_EMIT spareCardsChanged();
    } else {
        if (!m_card || !m_card->isReady())
            return nullptr;
        // Made at rest where pictures show: its live items would be made only to go again.
        QObject *object = m_card->createWithInitialProperties({{QStringLiteral("live"), !m_available}},
                                                              m_card->creationContext());
        card = qobject_cast<GenericArchiveItem *>(object);
        if (!card) {
            delete object;
            return nullptr;
        }
        card->setParent(this);
        watchCard(card);
    }
    m_holders.insert(card, cell);
    return card;
}

void ArchiveCardPool::watchCard(GenericArchiveItem *card)
{
    connect(card, &GenericArchiveItem::lookChanged, this, [this, card] {
        if (ArchiveCell *cell = m_holders.value(card))
            cell->cardLookChange();
    });
    // The look's own state tells the cell to look again at the card's.
    for (const auto change : {&GenericArchiveItem::shownChanged, &GenericArchiveItem::popupOpenChanged,
                              &GenericArchiveItem::hasLiveItemsChanged})
        connect(card, change, this, [this, card] { cardStateChange(card); });
}

void ArchiveCardPool::cardStateChange(GenericArchiveItem *card)
{
    if (ArchiveCell *cell = m_holders.value(card))
        cell->cardStateChange();
}

void ArchiveCardPool::giveBack(GenericArchiveItem *card)
{
    if (!card)
        return;
    m_holders.remove(card);
    card->setParentItem(nullptr);
    card->setHovered(false);
    card->setPressed(false);
    card->setFocused(false);
    // At rest as the next cell shows it: without live items where pictures show, with them where they do not.
    if (m_available && card->hasLiveItems())
        card->setPictureShown(true);
    card->setLive(!m_available);
    if (m_spares.size() < m_mostSpareCards) {
        m_spares.append(card);
        Q_EMIT spareCardsChanged();
    } else {
        card->deleteLater();
    }
}

void ArchiveCardPool::attach(ArchiveCell *cell)
{
    m_cells.insert(cell);
}

void ArchiveCardPool::placeLayer(QQuickItem *content)
{
    if (!m_layer && content)
        m_layer = new ArchivePictureLayer(this, content);
}

void ArchiveCardPool::pictureChange()
{
    if (m_layer)
        m_layer->update();
}

void ArchiveCardPool::detach(ArchiveCell *cell)
{
    m_cells.remove(cell);
    pictureChange();
    unwatchFrames(cell);
    m_paintsDue.removeAll(cell);
    for (auto painting = m_paintsRunning.begin(); painting != m_paintsRunning.end(); ++painting) {
        if (painting->cell == cell)
            painting->cell = nullptr;
    }
}

void ArchiveCardPool::setWindow(QQuickWindow *window)
{
    if (!window || m_window == window)
        return;
    QObject::disconnect(m_sceneGraphReady);
    m_window = window;
    m_sceneGraphReady = connect(window, &QQuickWindow::sceneGraphInitialized, this,
                                &ArchiveCardPool::updateAvailable);
    if (m_frameSwapped) {
        QObject::disconnect(m_frameSwapped);
        m_frameSwapped = connect(window, &QQuickWindow::frameSwapped, this, &ArchiveCardPool::onFrameSwapped,
                                 Qt::QueuedConnection);
    }
    updateAvailable();
}

bool ArchiveCardPool::watchFrames(ArchiveCell *cell)
{
    if (!m_window)
        return false;
    m_watching.append(cell);
    // Only while a picture waits for its frame: a grid of pictures would otherwise post a call on every frame.
    if (!m_frameSwapped)
        m_frameSwapped = connect(m_window, &QQuickWindow::frameSwapped, this, &ArchiveCardPool::onFrameSwapped,
                                 Qt::QueuedConnection);
    return true;
}

void ArchiveCardPool::unwatchFrames(ArchiveCell *cell)
{
    m_watching.removeAll(cell);
    std::replace(m_swapping.begin(), m_swapping.end(), cell, static_cast<ArchiveCell *>(nullptr));
    if (m_watching.isEmpty() && m_swapping.isEmpty()) {
        QObject::disconnect(m_frameSwapped);
        m_frameSwapped = {};
    }
}

void ArchiveCardPool::onFrameSwapped()
{
    // A cell told of its picture may make others wait or stop waiting meanwhile.
    m_swapping = std::exchange(m_watching, {});
    for (qsizetype i = 0; i < m_swapping.size(); ++i) {
        ArchiveCell *cell = m_swapping.at(i);
        if (cell && !cell->frameSwapped() && !m_watching.contains(cell))
            m_watching.append(cell);
    }
    m_swapping.clear();
    if (m_watching.isEmpty()) {
        QObject::disconnect(m_frameSwapped);
        m_frameSwapped = {};
    }
}

void ArchiveCardPool::updateAvailable()
{
    // Out of a window the cells keep what they knew: a card put back in the window would otherwise lay out its
    // texts meanwhile.
    if (!m_window)
        return;
    const QSGRendererInterface *renderer = m_window->rendererInterface();
    const bool available = renderer && renderer->graphicsApi() == QSGRendererInterface::Software
                           && !Extensions::Animations::listFadesIn(m_window)
                           && qFuzzyCompare(m_window->effectiveDevicePixelRatio(), 1.0);
    if (m_available == available)
        return;
    m_available = available;
    for (ArchiveCell *cell : std::as_const(m_cells))
        cell->availableChange();
    Q_EMIT availableChanged();
}

ArchiveCell::ArchiveCell(QQuickItem *parent)
    : RepeaterItem(parent)
{
    // Its own hover rather than a handler's: one object less for every cell a scroll makes.
    setAcceptHoverEvents(true);
    connect(this, &RepeaterItem::pressedChanged, this, &ArchiveCell::updateState);
    connect(this, &RepeaterItem::invoked, this, [this](const QVariant &, bool select) {
        if (m_pool)
            m_pool->invoke(m_index, select);
    });
}

ArchiveCell::~ArchiveCell()
{
    releaseCard();
    if (m_pool)
        m_pool->detach(this);
}

void ArchiveCell::componentComplete()
{
    RepeaterItem::componentComplete();
    // The grid's pool: a child of the grid, whose content item holds the cells.
    for (QQuickItem *ancestor = parentItem(); ancestor && !m_pool; ancestor = ancestor->parentItem())
        m_pool = ancestor->findChild<ArchiveCardPool *>(QString(), Qt::FindDirectChildrenOnly);
    if (!m_pool)
        return;
    m_pool->attach(this);
    m_pool->placeLayer(parentItem());
    setSize(QSizeF(m_pool->cellWidth(), m_pool->cellHeight()));
    m_pool->setWindow(window());
    takeCard();
}

void ArchiveCell::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    Q_EMIT indexChanged();
}

void ArchiveCell::setArchive(const QVariant &archive)
{
    m_archive = archive;
    if (m_card)
        m_card->setArchive(archive);
    Q_EMIT archiveChanged();
}

void ArchiveCell::setPictures(bool pictures)
{
    if (m_pictures == pictures)
        return;
    m_pictures = pictures;
    updateState();
}

bool ArchiveCell::available() const
{
    return m_pool && m_pool->available() && !m_unpaintable;
}

bool ArchiveCell::resting() const
{
    return !isPressed() && !m_hovered && !hasActiveFocus() && !(m_card && m_card->popupOpen());
}

void ArchiveCell::takeCard()
{
    GenericArchiveItem *card = m_pool ? m_pool->take(this) : nullptr;
    if (!card)
        return;
    m_card = card;
    card->setArchive(m_archive);
    contentChange();
    updateState();
    Q_EMIT cardChanged();
}

void ArchiveCell::releaseCard()
{
    if (!m_card)
        return;
    GenericArchiveItem *card = m_card;
    m_card = nullptr;
    if (m_pool)
        m_pool->giveBack(card);
    else
        card->setParentItem(nullptr);
    Q_EMIT cardChanged();
}

QRectF ArchiveCell::cardRect() const
{
    const qreal cardWidth = m_card ? m_card->width() : width() - 2 * margin;
    const qreal cardHeight = m_card ? m_card->height() : height() - 2 * margin;
    const int inset = m_pool ? m_pool->inset() : 0;
    return QRectF(inset + std::round((width() - cardWidth) / 2), (height() - cardHeight) / 2, cardWidth,
                  cardHeight);
}

bool ArchiveCell::contains(const QPointF &point) const
{
    return cardRect().contains(point);
}

void ArchiveCell::placeCard()
{
    if (m_card && m_card->parentItem() == this)
        m_card->setPosition(cardRect().topLeft());
}

void ArchiveCell::layoutChange()
{
    if (m_pool)
        setSize(QSizeF(m_pool->cellWidth(), m_pool->cellHeight()));
    placeCard();
    pictureChange();
}

void ArchiveCell::availableChange()
{
    if (!m_pool || m_pool->available())
        schedulePaint();
    pictureChange();
    updateState();
}

void ArchiveCell::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    updateState();
}

void ArchiveCell::hoverEnterEvent(QHoverEvent *event)
{
    setHovered(true);
    event->accept();
}

void ArchiveCell::hoverLeaveEvent(QHoverEvent *event)
{
    setHovered(false);
    event->accept();
}

void ArchiveCell::focusInEvent(QFocusEvent *event)
{
    RepeaterItem::focusInEvent(event);
    updateState();
}

void ArchiveCell::focusOutEvent(QFocusEvent *event)
{
    RepeaterItem::focusOutEvent(event);
    updateState();
}

void ArchiveCell::updateState()
{
    // The card answers some of it at once (its live items made or let go), which asks again.
    if (m_updating) {
        m_updateAgain = true;
        return;
    }
    m_updating = true;
    do {
        m_updateAgain = false;
        updateStateOnce();
    } while (m_updateAgain);
    m_updating = false;
}

void ArchiveCell::updateStateOnce()
{
    GenericArchiveItem *card = m_card;
    const bool pictured = m_pictures && available() && resting();
    const bool liveItems = card && card->hasLiveItems();
    // Over live items kept until it is ready, the picture shows only once it is.
    const bool pictureShown = pictured && (m_ready || !liveItems);
    if (card && m_pool) {
        if (!pictureShown && card->parentItem() != this) {
            card->setParentItem(this);
            placeCard();
        }
        card->setHovered(m_hovered);
        card->setPressed(isPressed());
        card->setFocused(hasActiveFocus());
        // Its live items go once the picture in their place shows what they did.
        card->setPictureShown(m_ready);
        card->setLive(!pictured);
        if (pictureShown && card->parentItem() == this)
            card->setParentItem(nullptr);
    }
    const bool wanted = pictured && card && card->isShown();
    const bool changed = pictureShown != m_pictureShown || wanted != m_wanted;
    if (pictureShown != m_pictureShown)
        pictureChange();
    m_pictureShown = pictureShown;
    if (wanted != m_wanted) {
        m_wanted = wanted;
        schedulePaint();
    }
    if (changed)
        Q_EMIT stateChanged();
}

void ArchiveCell::contentChange()
{
    ++m_generation;
    if (m_unpaintable) {
        m_unpaintable = false;
        updateState();
    }
    // The picture shown so far is of other content: a recycled card never shows its last archive's.
    setReady(false);
    // The frame alone, at the size and in the colours set now.
    pictureChange();
    placeCard();
    Q_EMIT contentChanged();
    schedulePaint();
}

void ArchiveCell::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    if (!ready) {
        m_picture = QImage();
        m_pictureDirty = true;
    }
    pictureChange();
    Q_EMIT readyChanged();
    updateState();
}

void ArchiveCell::paintAgain()
{
    if (!m_ready || !m_picture.isNull())
        return;
    // The same content once more: the generation stays, so a change meanwhile still drops this paint.
    m_painting = 0;
    setReady(false);
    schedulePaint();
}

void ArchiveCell::schedulePaint()
{
    // A rebind changes a dozen things one after the other: one paint for all of them, at the next turn.
    if (m_paintScheduled || !m_pool || !m_wanted || !available() || m_ready || m_painting == m_generation)
        return;
    m_paintScheduled = true;
    m_pool->schedulePaint(this);
}

void ArchiveCell::startPaint()
{
    m_paintScheduled = false;
    if (!m_pool || !m_wanted || !available() || m_ready || m_painting == m_generation)
        return;
    m_painting = m_generation;
    m_pool->paint(this, m_generation, [look = look()] { return paint(look); });
}

void ArchiveCell::paintDone(quint64 generation, QImage picture)
{
    if (m_generation != generation)
        return;
    if (picture.isNull()) {
        // Nothing to paint from (no frame, no room): the live card shows instead, until the content changes.
        m_unpaintable = true;
        updateState();
        return;
    }
    m_picture = std::move(picture);
    m_pictureDirty = true;
    ++m_paints;
    if (m_pool)
        m_pool->countPictureShown();
    setReady(true);
    watchFrames();
}

ArchiveCell::Look ArchiveCell::look() const
{
    Look look;
    if (m_pool) {
        look.foreground = m_pool->foreground();
        look.badgeFill = m_pool->badgeFill();
        look.badgeBorder = m_pool->badgeBorder();
        look.badgeBorderBottom = m_pool->badgeBorderBottom();
        look.badgeForeground = m_pool->badgeForeground();
        look.cornerRadius = m_pool->cornerRadius();
        look.background = m_pool->background();
        look.frame = m_pool->frameImage();
    }
    if (m_card) {
        look.title = m_card->title();
        look.tags = m_card->tagLine();
        look.cover = m_card->cover();
        look.missingImage = m_card->missingImage();
        look.bookmarkText = m_card->bookmarkText();
        look.newText = m_card->newText();
        look.titleFont = m_card->titleFont();
        look.tagsFont = m_card->tagsFont();
        look.badgeFont = m_card->titleFont();
        look.titleHeight = m_card->titleHeight();
        look.tagsHeight = m_card->tagsHeight();
    }
    const QRectF card = cardRect();
    look.cardWidth = int(card.width());
    look.thumbnailHeight = int(card.height()) - look.titleHeight - look.tagsHeight;
    if (look.missingImage)
        look.missingIcon = Controls::GlyphIcon::render(missingGlyph, QSize(missingGlyphSize, missingGlyphSize),
                                                       look.foreground);
    return look;
}

QImage ArchiveCell::paint(const Look &look)
{
    if (look.cardWidth <= 0 || look.thumbnailHeight <= 0 || look.frame.width() < 2 * frameBorder
        || look.frame.height() < 2 * frameBorder)
        return QImage();
    const int cardHeight = look.titleHeight + look.thumbnailHeight + look.tagsHeight;
    QImage picture(look.cardWidth + 2 * margin, cardHeight + 2 * margin, QImage::Format_RGB32);
    picture.fill(look.background);
    QPainter painter(&picture);
    // The frame with its whole shadow, cut at the picture's edges.
    painter.translate(margin - shadowLeft, margin - shadowTop);
    drawFrame(painter, look.frame, QSize(look.cardWidth + shadowLeft + shadowRight, cardHeight + shadowTop + shadowBottom),
              frameBorder);
    painter.translate(shadowLeft, shadowTop);

    drawLine(painter, QRectF(0, 0, look.cardWidth, look.titleHeight), titlePadding, Qt::AlignHCenter,
             look.titleFont, look.foreground, look.title);

    const QRectF band(0, look.titleHeight, look.cardWidth, look.thumbnailHeight);
    if (!look.cover.isNull()) {
        // As the image control draws it: fitted, centred, on the pixel grid, its corners cut for the drawn size.
        const QSizeF own = look.cover.size();
        const QRectF fitted = VirtualImage::fitRect(own, band.size());
        const QRectF drawn = VirtualImage::pixelAligned(fitted, own, 1.0);
        const QImage cover = look.cornerRadius > 0 && fitted.width() > 0
                                 ? VirtualImage::roundedCorners(look.cover,
                                                                look.cornerRadius * own.width() / fitted.width())
                                 : look.cover;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !VirtualImage::isOwnSize(drawn.size(), own, 1.0));
        painter.drawImage(drawn.translated(band.topLeft()), cover, QRectF(QPointF(0, 0), own));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    if (look.missingImage && !look.missingIcon.isNull()) {
        const QPointF at(std::round((band.width() - missingGlyphSize) / 2),
                         std::round((band.height() - missingGlyphSize) / 2));
        painter.drawImage(band.topLeft() + at, look.missingIcon);
    }
    drawBadge(painter, look, band, look.bookmarkText, true);
    drawBadge(painter, look, band, look.newText, false);

    drawLine(painter, QRectF(0, band.bottom(), look.cardWidth, look.tagsHeight), tagsPadding, Qt::AlignLeft,
             look.tagsFont, look.foreground, look.tags);
    return picture;
}

QImage ArchiveCell::blankFrame(const Look &look)
{
    // Looked up for every cell made: a key of plain numbers, with nothing to format or allocate.
    using Key = std::tuple<qint64, QRgb, int, int, int, int>;
    static std::map<Key, QImage> frames;
    const Key key(look.frame.cacheKey(), look.background.rgba(), look.cardWidth, look.titleHeight,
                  look.thumbnailHeight, look.tagsHeight);
    const auto found = frames.find(key);
    if (found != frames.end())
        return found->second;
    Look blank;
    blank.frame = look.frame;
    blank.background = look.background;
    blank.cardWidth = look.cardWidth;
    blank.titleHeight = look.titleHeight;
    blank.thumbnailHeight = look.thumbnailHeight;
    blank.tagsHeight = look.tagsHeight;
    const QImage picture = paint(blank);
    // A theme switch or a resize now and then; never more than a handful.
    if (frames.size() > 16)
        frames.clear();
    frames.emplace(key, picture);
    return picture;
}

QRectF ArchiveCell::pictureRect(QSize size) const
{
    if (!m_pictureShown)
        return QRectF();
    const QRectF card = cardRect();
    return QRectF(card.topLeft() - QPointF(margin, margin), size);
}

void ArchiveCell::pictureChange()
{
    m_syncDue = true;
    if (m_pool)
        m_pool->pictureChange();
}

void ArchiveCell::syncPicture()
{
    if (!std::exchange(m_syncDue, false))
        return;
    const QImage shown = [this] {
        if (!m_pictureShown && (m_shown.isNull() || m_pictureDirty || m_blankShown || !m_ready))
            return QImage();
        if (!m_ready) {
            // The frame alone until the picture is painted: no card shows another archive's look meanwhile.
            Look frame;
            if (m_pool) {
                frame.frame = m_pool->frameImage();
                frame.background = m_pool->background();
            }
            const QRectF card = cardRect();
            frame.cardWidth = int(card.width());
            frame.titleHeight = m_card ? m_card->titleHeight() : 0;
            frame.tagsHeight = m_card ? m_card->tagsHeight() : 0;
            frame.thumbnailHeight = int(card.height()) - frame.titleHeight - frame.tagsHeight;
            return available() ? blankFrame(frame) : QImage();
        }
        // Kept while the live card lies over it, shown in no place: the picture is painted only once.
        if (!m_shown.isNull() && !m_pictureDirty && !m_blankShown)
            return m_shown;
        m_pictureDirty = false;
        if (m_picture.isNull()) {
            // Nothing to show for the content that is ready: painted again rather than left empty.
            QMetaObject::invokeMethod(this, &ArchiveCell::paintAgain, Qt::QueuedConnection);
            return QImage();
        }
        m_drawn = true;
        return std::exchange(m_picture, QImage());
    }();
    m_blankShown = !shown.isNull() && !m_ready;
    m_shown = shown;
}

void ArchiveCell::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        attachToWindow(value.window);
        pictureChange();
    } else if (change == ItemVisibleHasChanged) {
        pictureChange();
    } else if (change == ItemDevicePixelRatioHasChanged) {
        if (m_pool)
            m_pool->updateAvailable();
    }
    RepeaterItem::itemChange(change, value);
    if (change == ItemActiveFocusHasChanged)
        updateState();
    if (change == ItemParentHasChanged && isComponentComplete()) {
        // A grid lets go of a cell by taking it out of its content, and deletes it only later: its card goes
        // back to the pool at once, for the cell made next.
        if (!value.item)
            releaseCard();
        else if (!m_card)
            takeCard();
        if (m_pool)
            m_pool->placeLayer(value.item);
        pictureChange();
    }
}

void ArchiveCell::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    RepeaterItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        contentChange();
    else if (!m_shown.isNull())
        pictureChange();
}

void ArchiveCell::attachToWindow(QQuickWindow *window)
{
    if (std::exchange(m_watchingFrames, false) && m_pool)
        m_pool->unwatchFrames(this);
    m_window = window;
    if (window) {
        if (m_pool)
            m_pool->setWindow(window);
        if (m_ready)
            watchFrames();
    }
}

void ArchiveCell::watchFrames()
{
    if (!m_window || m_watchingFrames || !m_pool)
        return;
    m_watchingFrames = m_pool->watchFrames(this);
}

bool ArchiveCell::frameSwapped()
{
    if (!m_drawn.exchange(false))
        return false;
    m_watchingFrames = false;
    Q_EMIT imageShown();
    return true;
}

namespace {

// The layer's node: the pictures of the cells in view or in the grid's cache, each at its place in the layer.
class PicturesNode : public QSGRenderNode
{
public:
    struct Picture
    {
        QRect rect;
        QImage image;
    };

    PicturesNode(QQuickWindow *window, std::shared_ptr<std::atomic<quint64>> drawn)
        : m_window(window), m_drawn(std::move(drawn))
    {
    }

    // Where the node changed within the rectangle it had: the pictures that came, went or moved, old place and
    // new; none where the node was marked changed as a whole, as a change of its rectangle or background is.
    std::optional<QList<QRect>> setPictures(QList<Picture> pictures, const QColor &background)
    {
        // Top to bottom and left to right, each row's pictures are appended to the region at its end.
        std::sort(pictures.begin(), pictures.end(), [](const Picture &a, const Picture &b) {
            return std::pair(a.rect.top(), a.rect.left()) < std::pair(b.rect.top(), b.rect.left());
        });
        QRegion covered;
        QRect bounds;
        for (const Picture &picture : std::as_const(pictures)) {
            covered += picture.rect;
            bounds |= picture.rect;
        }
        std::optional<QList<QRect>> changed;
        if (bounds == m_bounds && background == m_background)
            changed = changes(m_pictures, pictures);
        else
            markDirty(QSGNode::DirtyMaterial);
        m_pictures = std::move(pictures);
        m_bounds = bounds;
        m_gaps = QRegion(bounds) - covered;
        m_background = background;
        return changed;
    }

    void render(const RenderState *state) override
    {
        auto *painter = static_cast<QPainter *>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter)
            return;
        const QTransform transform = matrix()->toTransform();
        // The region the frame repaints, in the window's pixels: a new cover repaints its own picture alone.
        const QRegion *clip = state->clipRegion();
        QRegion shown(m_bounds);
        if (clip && !clip->isEmpty()) {
            painter->setClipRegion(*clip, Qt::ReplaceClip);
            shown &= transform.inverted().map(*clip);
        }
        painter->setTransform(transform);
        // Whole pixels at whole-pixel places: the painter's plain copy.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Fading with the page: over the page's background, which the renderer draws nowhere under the node. An
        // opacity the painter would round to full (a fade's end can rest a hair below 1) is full: the plain copy.
        const qreal opacity = inheritedOpacity();
        if (opacity < 255.0 / 256) {
            painter->fillRect(shown.boundingRect(), m_background);
            painter->setOpacity(opacity);
        } else {
            painter->setOpacity(1);
        }
        quint64 drawn = 0;
        for (const Picture &picture : std::as_const(m_pictures)) {
            if (shown.intersects(picture.rect)) {
                painter->drawImage(picture.rect.topLeft(), picture.image);
                ++drawn;
            }
        }
        *m_drawn += drawn;
        for (const QRect &gap : m_gaps) {
            if (shown.intersects(gap))
                painter->fillRect(gap, m_background);
        }
    }

    [[nodiscard]] RenderingFlags flags() const override { return BoundedRectRendering | OpaqueRendering; }
    [[nodiscard]] QRectF rect() const override { return m_bounds; }

private:
    // The places of the pictures that differ between two lists sorted alike.
    static QList<QRect> changes(const QList<Picture> &before, const QList<Picture> &after)
    {
        QList<QRect> changed;
        auto b = before.cbegin();
        auto a = after.cbegin();
        const auto key = [](const Picture &picture) { return std::pair(picture.rect.top(), picture.rect.left()); };
        while (b != before.cend() || a != after.cend()) {
            if (a == after.cend() || (b != before.cend() && key(*b) < key(*a))) {
                changed.append((b++)->rect);
            } else if (b == before.cend() || key(*a) < key(*b)) {
                changed.append((a++)->rect);
            } else {
                if (a->rect != b->rect || a->image.cacheKey() != b->image.cacheKey()) {
                    changed.append(b->rect);
                    if (a->rect != b->rect)
                        changed.append(a->rect);
                }
                ++a;
                ++b;
            }
        }
        return changed;
    }

    QQuickWindow *m_window;
    std::shared_ptr<std::atomic<quint64>> m_drawn;
    QList<Picture> m_pictures;
    QRect m_bounds;
    QRegion m_gaps;
    QColor m_background;
};

// The layer's root: the pictures' node, and over it one empty rectangle for each place whose picture changed
// since the node last changed as a whole. The renderer repaints the whole of a node marked changed, so a change
// within the pictures' node is told it through these instead: each, marked changed, repaints its rectangle, and
// the pictures' node there alone. One stays where it was made (a move would repaint its old place too), and all
// go when the whole node is repainted anyway, as in a scroll. A transform node, as the software renderer takes a
// node added or changed under a plain one for the window's own coordinates.
class LayerNode : public QSGTransformNode
{
public:
    LayerNode(QQuickWindow *window, std::shared_ptr<std::atomic<quint64>> drawn)
        : m_window(window), m_pictures(new PicturesNode(window, std::move(drawn)))
    {
        appendChildNode(m_pictures);
    }

    void setPictures(QList<PicturesNode::Picture> pictures, const QColor &background, bool moved)
    {
        // No more of them than there are places, or a few.
        const qsizetype most = std::max<qsizetype>(pictures.size(), 16);
        const std::optional<QList<QRect>> changed = m_pictures->setPictures(std::move(pictures), background);
        QList<QRect> fresh;
        for (const QRect &rect : changed.value_or(QList<QRect>())) {
            const auto found = std::find_if(m_damages.cbegin(), m_damages.cend(),
                                            [&rect](const QSGRectangleNode *damage) { return damage->rect() == rect; });
            if (found != m_damages.cend())
                (*found)->markDirty(QSGNode::DirtyMaterial);
            else if (!fresh.contains(rect))
                fresh.append(rect);
        }
        const bool whole = !changed || moved || m_damages.size() + fresh.size() > most;
        if (whole) {
            m_pictures->markDirty(QSGNode::DirtyMaterial);
            qDeleteAll(m_damages);
            m_damages.clear();
            return;
        }
        for (const QRect &rect : std::as_const(fresh)) {
            QSGRectangleNode *damage = m_window->createRectangleNode();
            damage->setColor(Qt::transparent);
            damage->setRect(rect);
            appendChildNode(damage);
            m_damages.append(damage);
        }
    }

private:
    QQuickWindow *m_window;
    PicturesNode *m_pictures;
    QList<QSGRectangleNode *> m_damages;
};

} // namespace

ArchivePictureLayer::ArchivePictureLayer(ArchiveCardPool *pool, QQuickItem *content)
    : QQuickItem(content), m_pool(pool)
{
    setFlag(ItemHasContents);
    // Under every cell, and so under a live card.
    setZ(-1);
}

QSGNode *ArchivePictureLayer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<LayerNode *>(oldNode);
    QList<PicturesNode::Picture> pictures;
    if (m_pool) {
        for (ArchiveCell *cell : m_pool->cells()) {
            if (cell->parentItem() != parentItem())
                continue;
            cell->syncPicture();
            const QRectF rect = cell->shownRect();
            if (cell->isVisible() && !rect.isEmpty())
                pictures.append({rect.translated(cell->position()).toAlignedRect(), cell->shownPicture()});
        }
    }
    if (pictures.isEmpty() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new LayerNode(window(), m_picturesDrawn);
    // A layer that moved since its last sync is repainted whole anyway: a scroll adds no rectangles.
    const QPointF at = mapToScene(QPointF());
    const bool moved = at != std::exchange(m_syncedAt, at);
    node->setPictures(std::move(pictures), m_pool->background(), moved);
    return node;
}

} // namespace Tavrel::Ui::Views::Items

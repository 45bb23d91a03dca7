/*
 * Keeps a page index within a page count and mirrors it to a drop-down. Buttons, drop-down and
 * outside callers alike go through setSelectedPageIndex, which stores and signals the value, then
 * lets onSelectedPageIndexChange correct it, move the drop-down's entry and announce the result. A
 * new count enters through setNumberOfPages and reaches the same setter when the index no longer
 * fits. Both follow-ups wait for applyTemplate, which componentComplete calls once it has tried to
 * load the view.
 */
#include "Ui/Views/Controls/PagerControl.h"

#include "Ui/Resources/ModuleUrl.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <utility>

namespace Tavrel::Ui::Views::Controls {

namespace {

Q_LOGGING_CATEGORY(lcPager, "tavrel.ui.pager")

// The drop-down lists this many pages while the count is open.
constexpr int openCountPages = 100;

} // namespace

PagerControl::PagerControl(QQuickItem *parent)
    : QQuickItem(parent)
    , m_pages(new PagerControlPages(this))
{
}

void PagerControl::setNumberOfPages(int count)
{
    if (m_numberOfPages == count)
        return;
    m_numberOfPages = count;
    // Signalled before the index is corrected: going from 10 pages to 3 with index 9, a listener
    // still reads 9 here.
    Q_EMIT numberOfPagesChanged();
    if (m_templateApplied)
        onNumberOfPagesChanged();
}

void PagerControl::setSelectedPageIndex(int index)
{
    if (m_selectedPageIndex == index)
        return;
    const int old = std::exchange(m_selectedPageIndex, index);
    Q_EMIT selectedPageIndexChanged();
    if (m_templateApplied)
        onSelectedPageIndexChange(old);
}

void PagerControl::setPrefixText(const QString &text)
{
    if (m_prefixText == text)
        return;
    m_prefixText = text;
    Q_EMIT prefixTextChanged();
}

void PagerControl::setSuffixText(const QString &text)
{
    if (m_suffixText == text)
        return;
    m_suffixText = text;
    Q_EMIT suffixTextChanged();
}

void PagerControl::applyTemplate()
{
    // Set first: the steps below correct a stored index through setSelectedPageIndex, which skips
    // correction and announcement while this is false.
    m_templateApplied = true;
    // The labels are the control's own, whatever the owner set.
    setPrefixText(QStringLiteral("Page"));
    setSuffixText(QStringLiteral("of"));
    // The list is filled before the index is handled, since an entry is chosen only if it is
    // listed. With a stored index 7 and 5 pages the owner hears (4, 7), then (4, -1).
    onNumberOfPagesChanged();
    onSelectedPageIndexChange(-1);
}

void PagerControl::onNumberOfPagesChanged()
{
    const int count = m_numberOfPages;
    // An index on the page just past the new end moves to the new last page too: left there, it would point at
    // no entry of the drop-down.
    if ((count > 0 && m_selectedPageIndex >= count) || (count == 0 && m_selectedPageIndex > 0))
        setSelectedPageIndex(count - 1);
    // Trimmed last: from 10 pages to 3 with index 9, the drop-down's entry has already moved to 2,
    // so the rows removed do not include it.
    updatePageList();
}

void PagerControl::onSelectedPageIndexChange(int oldIndex)
{
    // Each correction runs this again, nested, and announces itself before the outer call goes on.
    if (m_selectedPageIndex > m_numberOfPages - 1 && m_numberOfPages > 0)
        setSelectedPageIndex(m_numberOfPages - 1);
    else if (m_selectedPageIndex < 0)
        setSelectedPageIndex(0);
    if (m_selectedPageIndex < m_pages->count() && m_comboBoxIndex != m_selectedPageIndex) {
        m_comboBoxIndex = m_selectedPageIndex;
        Q_EMIT comboBoxIndexChanged();
    }
    updatePageList();
    Q_EMIT selectedIndexChanged(m_selectedPageIndex, oldIndex);
}

void PagerControl::updatePageList()
{
    // An open count never shortens the list: 40 entries grow to 100, 250 stay 250.
    if (m_numberOfPages >= 0)
        m_pages->fillToSize(m_numberOfPages);
    else if (m_pages->count() < openCountPages)
        m_pages->fillToSize(openCountPages);
}

void PagerControl::firstButtonClicked()
{
    setSelectedPageIndex(0);
}

void PagerControl::previousButtonClicked()
{
    // On the first page this asks for -1 and relies on the correction back to 0.
    setSelectedPageIndex(m_selectedPageIndex - 1);
}

void PagerControl::nextButtonClicked()
{
    setSelectedPageIndex(m_selectedPageIndex + 1);
}

void PagerControl::lastButtonClicked()
{
    setSelectedPageIndex(m_numberOfPages - 1);
}

void PagerControl::comboBoxSelectionChanged(int index)
{
    setSelectedPageIndex(index);
}

void PagerControl::componentComplete()
{
    QQuickItem::componentComplete();
    QQmlEngine *engine = qmlEngine(this);
    if (!engine || m_view)
        return;
    QQmlComponent component(engine, Resources::moduleUrl(QStringLiteral("Views/Controls/PagerControlView.qml")),
                            QQmlComponent::PreferSynchronous);
    QObject *made = component.createWithInitialProperties({{QStringLiteral("pager"), QVariant::fromValue(this)}},
                                                          qmlContext(this));
    auto *view = qobject_cast<QQuickItem *>(made);
    if (!view) {
        qCWarning(lcPager) << "the pager's view did not load:" << component.errorString();
        delete made;
        // Without a view the control still corrects and announces its numbers.
        applyTemplate();
        return;
    }
    // The object parent owns the view and deletes it with the pager; the item parent puts it in
    // the scene.
    view->setParent(this);
    view->setParentItem(this);
    m_view = view;
    connect(view, &QQuickItem::implicitWidthChanged, this, &PagerControl::followViewSize);
    connect(view, &QQuickItem::implicitHeightChanged, this, &PagerControl::followViewSize);
    followViewSize();
    // Needed when the owner fixed the size: the implicit size then changes no geometry, and
    // geometryChange passes nothing on.
    view->setSize(size());
    applyTemplate();
}

void PagerControl::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_view)
        m_view->setSize(newGeometry.size());
}

void PagerControl::followViewSize()
{
    if (!m_view)
        return;
    setImplicitSize(m_view->implicitWidth(), m_view->implicitHeight());
}

} // namespace Tavrel::Ui::Views::Controls

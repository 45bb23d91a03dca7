#pragma once

#include "Ui/Views/Controls/PagerControlPages.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// The page selector under the archive lists: first, previous, next and last buttons around a drop-down of the
// page numbers ("Page", the drop-down, "of", the total). It keeps `selectedPageIndex` (from 0) in the range
// `numberOfPages` allows and tells its owner every change through selectedIndexChanged(new, previous). A
// correction announces itself twice: first the corrected index with the value that was out of range, then the
// corrected index with the index before the change (Next on the last of 5 pages: (4, 5), then (4, 4)). A
// negative page count is an open count: no upper bound, and the drop-down lists 100 pages.
//
// The look is PagerControlView.qml, created as this item's child once the item is complete (the template);
// until then changes of the two numbers are stored without correction or announcement. Items made in C++ apply
// the template themselves with applyTemplate().
//
// UI thread.
class PagerControl : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int numberOfPages READ numberOfPages WRITE setNumberOfPages NOTIFY numberOfPagesChanged)
    Q_PROPERTY(int selectedPageIndex READ selectedPageIndex WRITE setSelectedPageIndex NOTIFY
                   selectedPageIndexChanged)
    Q_PROPERTY(QString prefixText READ prefixText WRITE setPrefixText NOTIFY prefixTextChanged)
    Q_PROPERTY(QString suffixText READ suffixText WRITE setSuffixText NOTIFY suffixTextChanged)
    Q_PROPERTY(Tavrel::Ui::Views::Controls::PagerControlPages *pages READ pages CONSTANT)
    // The entry the drop-down shows: the selected page once the template is applied and the page is listed.
    Q_PROPERTY(int comboBoxIndex READ comboBoxIndex NOTIFY comboBoxIndexChanged)

public:
    explicit PagerControl(QQuickItem *parent = nullptr);

    [[nodiscard]] int numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int count);
    [[nodiscard]] int selectedPageIndex() const { return m_selectedPageIndex; }
    void setSelectedPageIndex(int index);
    [[nodiscard]] QString prefixText() const { return m_prefixText; }
    void setPrefixText(const QString &text);
    [[nodiscard]] QString suffixText() const { return m_suffixText; }
    void setSuffixText(const QString &text);
    [[nodiscard]] PagerControlPages *pages() const { return m_pages; }
    [[nodiscard]] int comboBoxIndex() const { return m_comboBoxIndex; }

    // The template's steps: the texts, the page list, the drop-down's entry, then the current page announced
    // with the previous index -1.
    void applyTemplate();
    [[nodiscard]] bool hasTemplate() const { return m_templateApplied; }
    // The view the item made for itself, or null.
    [[nodiscard]] QQuickItem *view() const { return m_view; }

    Q_INVOKABLE void firstButtonClicked();
    Q_INVOKABLE void previousButtonClicked();
    Q_INVOKABLE void nextButtonClicked();
    Q_INVOKABLE void lastButtonClicked();
    // The user chose entry `index` of the drop-down.
    Q_INVOKABLE void comboBoxSelectionChanged(int index);

Q_SIGNALS:
    void numberOfPagesChanged();
    void selectedPageIndexChanged();
    void prefixTextChanged();
    void suffixTextChanged();
    void selectedIndexChanged(int newPageIndex, int previousPageIndex);
    void comboBoxIndexChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void onNumberOfPagesChanged();
    void onSelectedPageIndexChange(int oldIndex);
    void updatePageList();
    void followViewSize();

    int m_numberOfPages = 0;
    int m_selectedPageIndex = 0;
    QString m_prefixText;
    QString m_suffixText;
    PagerControlPages *m_pages;
    bool m_templateApplied = false;
    int m_comboBoxIndex = -1;
    QPointer<QQuickItem> m_view;
};

} // namespace Tavrel::Ui::Views::Controls

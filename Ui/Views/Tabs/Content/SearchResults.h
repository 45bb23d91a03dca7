#pragma once

#include "Ui/Views/Controls/ArchiveList.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace Tavrel::Ui::Views::Tabs::Content {

// A search tab's content: one archive list with a search view model of its own.
//
// UI thread.
class SearchResults : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the search tab makes its content")
    Q_PROPERTY(Tavrel::Ui::Views::Controls::ArchiveList *list READ list CONSTANT)

public:
    explicit SearchResults(QObject *parent = nullptr);
    ~SearchResults() override;

    [[nodiscard]] Controls::ArchiveList *list() const { return m_list; }

    // The list's current search again, from the first page, as a refresh.
    QCoro::Task<> refresh();
    Q_INVOKABLE void refreshCommand();

private:
    Controls::ArchiveList *m_list;
};

} // namespace Tavrel::Ui::Views::Tabs::Content

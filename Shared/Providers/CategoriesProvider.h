#pragma once

#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/CategoryId.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Tavrel::Shared::Providers {

// The server's categories, and the one it keeps as the bookmark category ("bookmark link"). One request per
// call on the current client; failures are shown and give none or false, never an exception.
class CategoriesProvider
{
public:
    CategoriesProvider() = delete;

    static QCoro::Task<std::optional<QList<Models::Main::Category>>> getCategories();
    static QCoro::Task<bool> addArchiveToCategory(QString id, QString archive);
    static QCoro::Task<bool> removeArchiveFromCategory(QString id, QString archive);
    static QCoro::Task<std::optional<Models::Main::Category>> getCategory(QString id);

    static QCoro::Task<std::optional<Models::Main::CategoryId>> getBookmarkLink();
    static QCoro::Task<std::optional<Models::Main::CategoryId>> setBookmarkLink(QString id);
    static QCoro::Task<std::optional<Models::Main::CategoryId>> deleteBookmarkLink();
};

} // namespace Tavrel::Shared::Providers

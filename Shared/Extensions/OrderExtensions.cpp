#include "Shared/Extensions/OrderExtensions.h"

namespace Tavrel::Shared::Extensions {

QString OrderExtensions::string(Models::Order order)
{
    // A hand-edited session can hold any number here.
    switch (order) {
    case Models::Order::Ascending:
        return QStringLiteral("asc");
    case Models::Order::Descending:
        return QStringLiteral("desc");
    }
    return QStringLiteral("");
}

} // namespace Tavrel::Shared::Extensions

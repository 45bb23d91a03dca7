#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// One entry of the server's tag statistics.
class TagStats
{
public:
    // Empty (or absent) for a tag without one.
    QString _namespace;
    // The tag without its namespace.
    QString text;
    // How often the server counts it; suggestions offer the heaviest first.
    int weight = 0;

    // "namespace:text", or the text alone when the namespace is empty: the form a tag search takes.
    [[nodiscard]] QString getNamespacedTag() const;

    static const Json::Fields<TagStats> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main

#pragma once

#include <QHashFunctions>
#include <QString>

namespace Tavrel::Shared::ViewModels {

// One page of an archive's page overview.
struct ImagePageSet
{
    // The archive's id.
    QString id;
    // The page image's path on the server, as the page list gives it.
    QString image;
    // Counted from 1.
    int page = 0;

    // Pages are told apart by their path; a page without one (not yet listed) by its number.
    [[nodiscard]] bool operator==(const ImagePageSet &other) const;
};

[[nodiscard]] size_t qHash(const ImagePageSet &set, size_t seed = 0) noexcept;

} // namespace Tavrel::Shared::ViewModels

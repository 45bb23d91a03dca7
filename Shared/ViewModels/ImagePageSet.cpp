#include "Shared/ViewModels/ImagePageSet.h"

namespace Tavrel::Shared::ViewModels {

bool ImagePageSet::operator==(const ImagePageSet &other) const
{
    // Asked either way round, the answer must be the same, or sets and look-ups lose pages.
    if (!image.isEmpty() || !other.image.isEmpty())
        return image == other.image;
    return page == other.page;
}

size_t qHash(const ImagePageSet &set, size_t seed) noexcept
{
    if (!set.image.isEmpty())
        return ::qHash(set.image, seed);
    return ::qHash(set.page, seed);
}

} // namespace Tavrel::Shared::ViewModels

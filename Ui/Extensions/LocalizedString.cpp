/*
 * Gives markup its texts by passing each key unchanged to the resource loader.
 */
#include "Ui/Extensions/LocalizedString.h"

#include "Ui/Resources/ResourceLoader.h"

namespace Tavrel::Ui::Extensions {

QString LocalizedString::get(const QString &key)
{
    return Resources::ResourceLoader::lookUpMarkup(key);
}

} // namespace Tavrel::Ui::Extensions

/*
 * Builds one shared set of converters and finds them by name. The constructor creates them and
 * then sets the results of those whose defaults do not suit the views. A single table pairs names
 * with the finished objects, and both the key list and the lookup read it, so they cannot disagree
 * about which names exist.
 */
#include "Ui/Converters/Converters.h"

#include <initializer_list>
#include <utility>

namespace Tavrel::Ui::Converters {

namespace {

// Each converter under the name the markup looks it up by.
QList<std::pair<QString, ValueConverter *>> named(const Converters &set)
{
    // A converter added to the set needs a line here too, or byKey() will not find it. The order
    // is the one keys() reports. Names cannot be derived from the class, since two entries share
    // BoolToVisibilityConverter.
    return {
        {QStringLiteral("BoolToVisibilityConverter"), set.boolToVisibility()},
        {QStringLiteral("NegateBoolToVisibilityConverter"), set.negateBoolToVisibility()},
        {QStringLiteral("BoolNegationConverter"), set.boolNegation()},
        {QStringLiteral("StringVisibilityConverter"), set.stringVisibility()},
        {QStringLiteral("EmptyObjectToObjectConverter"), set.emptyObjectToObject()},
        {QStringLiteral("EmptyStringToObjectConverter"), set.emptyStringToObject()},
        {QStringLiteral("EmptyCollectionToObjectConverter"), set.emptyCollectionToObject()},
        {QStringLiteral("FileSizeToFriendlyStringConverter"), set.fileSizeToFriendlyString()},
        {QStringLiteral("ObjectToBitmapImage"), set.objectToBitmapImage()},
        {QStringLiteral("EnumConverter"), set.enumConverter()},
        {QStringLiteral("EnumToInt"), set.enumToInt()},
        {QStringLiteral("TagNamespaceConverter"), set.tagNamespace()},
        {QStringLiteral("RatingConverter"), set.rating()},
        {QStringLiteral("ArchiveStyleConverter"), set.archiveStyle()},
    };
}

} // namespace

// Each converter is a child of the set, so it is deleted with it and the raw pointers stay valid
// for the set's lifetime.
Converters::Converters(QObject *parent)
    : QObject(parent),
      m_boolToVisibility(new BoolToVisibilityConverter(this)),
      m_negateBoolToVisibility(new BoolToVisibilityConverter(this)),
      m_boolNegation(new BoolNegationConverter(this)),
      m_stringVisibility(new StringVisibilityConverter(this)),
      m_emptyObjectToObject(new EmptyObjectToObjectConverter(this)),
      m_emptyStringToObject(new EmptyStringToObjectConverter(this)),
      m_emptyCollectionToObject(new EmptyCollectionToObjectConverter(this)),
      m_fileSizeToFriendlyString(new FileSizeToFriendlyStringConverter(this)),
      m_objectToBitmapImage(new ObjectToBitmapImage(this)),
      m_enumConverter(new EnumConverter(this)),
      m_enumToInt(new EnumToInt(this)),
      m_tagNamespace(new TagNamespaceConverter(this)),
      m_rating(new RatingConverter(this)),
      m_archiveStyle(new ArchiveStyleConverter(this))
{
    // Swaps the results its constructor preset: an input of true now gives false, and a parameter
    // "true" swaps them back.
    m_negateBoolToVisibility->setTrueValue(false);
    m_negateBoolToVisibility->setFalseValue(true);
    // The three share a base class, so one loop can give them the same pair of results.
    const std::initializer_list<EmptyObjectToObjectConverter *> empties{
        m_emptyObjectToObject, m_emptyStringToObject, m_emptyCollectionToObject};
    for (EmptyObjectToObjectConverter *empty : empties) {
        empty->setNotEmptyValue(true);
        empty->setEmptyValue(false);
    }
}

QStringList Converters::keys() const
{
    QStringList keys;
    for (const auto &[key, converter] : named(*this))
        keys.append(key);
    return keys;
}

ValueConverter *Converters::byKey(const QString &key) const
{
    // The table is built anew for the call and scanned in order; it holds pointers only, so no
    // converter is copied.
    for (const auto &[name, converter] : named(*this)) {
        if (name == key)
            return converter;
    }
    return nullptr;
}

} // namespace Tavrel::Ui::Converters

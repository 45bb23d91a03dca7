#pragma once

#include "Ui/Converters/ArchiveStyleConverter.h"
#include "Ui/Converters/BoolNegationConverter.h"
#include "Ui/Converters/BoolToVisibilityConverter.h"
#include "Ui/Converters/EmptyCollectionToObjectConverter.h"
#include "Ui/Converters/EmptyObjectToObjectConverter.h"
#include "Ui/Converters/EmptyStringToObjectConverter.h"
#include "Ui/Converters/EnumConverter.h"
#include "Ui/Converters/EnumToInt.h"
#include "Ui/Converters/FileSizeToFriendlyStringConverter.h"
#include "Ui/Converters/ObjectToBitmapImage.h"
#include "Ui/Converters/RatingConverter.h"
#include "Ui/Converters/StringVisibilityConverter.h"
#include "Ui/Converters/TagNamespaceConverter.h"
#include "Ui/Converters/ValueConverter.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Converters {

// The converters the views share: `Converters.boolToVisibility.convert(value)`, or by the name the markup
// knows them under, `Converters.byKey("BoolToVisibilityConverter")`. One set per QML engine, made with it.
class Converters : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Tavrel::Ui::Converters::BoolToVisibilityConverter *boolToVisibility READ boolToVisibility CONSTANT)
    // "True"/"False" texts in the markup this follows, which its toolkit turned into booleans for the
    // properties they were bound to; QML would take any text as true, so these are booleans, here and in the
    // empty-value converters below.
    Q_PROPERTY(Tavrel::Ui::Converters::BoolToVisibilityConverter *negateBoolToVisibility READ
                   negateBoolToVisibility CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::BoolNegationConverter *boolNegation READ boolNegation CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::StringVisibilityConverter *stringVisibility READ stringVisibility CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::EmptyObjectToObjectConverter *emptyObjectToObject READ emptyObjectToObject CONSTANT)
    // False for an empty or missing text, true for any other.
    Q_PROPERTY(Tavrel::Ui::Converters::EmptyStringToObjectConverter *emptyStringToObject READ emptyStringToObject CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::EmptyCollectionToObjectConverter *emptyCollectionToObject READ
                   emptyCollectionToObject CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::FileSizeToFriendlyStringConverter *fileSizeToFriendlyString READ fileSizeToFriendlyString CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::ObjectToBitmapImage *objectToBitmapImage READ objectToBitmapImage CONSTANT)
    // Without an `enumType`: they read C++ enumeration values as they come, and a view that hands them plain
    // numbers (or converts back) declares a converter of its own that names its enumeration.
    Q_PROPERTY(Tavrel::Ui::Converters::EnumConverter *enumConverter READ enumConverter CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::EnumToInt *enumToInt READ enumToInt CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::TagNamespaceConverter *tagNamespace READ tagNamespace CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::RatingConverter *rating READ rating CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::ArchiveStyleConverter *archiveStyle READ archiveStyle CONSTANT)
    // The names `byKey` knows, in the order the set makes them.
    Q_PROPERTY(QStringList keys READ keys CONSTANT)

public:
    explicit Converters(QObject *parent = nullptr);

    [[nodiscard]] BoolToVisibilityConverter *boolToVisibility() const { return m_boolToVisibility; }
    [[nodiscard]] BoolToVisibilityConverter *negateBoolToVisibility() const { return m_negateBoolToVisibility; }
    [[nodiscard]] BoolNegationConverter *boolNegation() const { return m_boolNegation; }
    [[nodiscard]] StringVisibilityConverter *stringVisibility() const { return m_stringVisibility; }
    [[nodiscard]] EmptyObjectToObjectConverter *emptyObjectToObject() const { return m_emptyObjectToObject; }
    [[nodiscard]] EmptyStringToObjectConverter *emptyStringToObject() const { return m_emptyStringToObject; }
    [[nodiscard]] EmptyCollectionToObjectConverter *emptyCollectionToObject() const
    {
        return m_emptyCollectionToObject;
    }
    [[nodiscard]] FileSizeToFriendlyStringConverter *fileSizeToFriendlyString() const
    {
        return m_fileSizeToFriendlyString;
    }
    [[nodiscard]] ObjectToBitmapImage *objectToBitmapImage() const { return m_objectToBitmapImage; }
    [[nodiscard]] EnumConverter *enumConverter() const { return m_enumConverter; }
    [[nodiscard]] EnumToInt *enumToInt() const { return m_enumToInt; }
    [[nodiscard]] TagNamespaceConverter *tagNamespace() const { return m_tagNamespace; }
    [[nodiscard]] RatingConverter *rating() const { return m_rating; }
    [[nodiscard]] ArchiveStyleConverter *archiveStyle() const { return m_archiveStyle; }

    [[nodiscard]] QStringList keys() const;
    // The converter named so ("NegateBoolToVisibilityConverter", exact case); null for a name the set lacks.
    Q_INVOKABLE [[nodiscard]] Tavrel::Ui::Converters::ValueConverter *byKey(const QString &key) const;

private:
    BoolToVisibilityConverter *m_boolToVisibility;
    BoolToVisibilityConverter *m_negateBoolToVisibility;
    BoolNegationConverter *m_boolNegation;
    StringVisibilityConverter *m_stringVisibility;
    EmptyObjectToObjectConverter *m_emptyObjectToObject;
    EmptyStringToObjectConverter *m_emptyStringToObject;
    EmptyCollectionToObjectConverter *m_emptyCollectionToObject;
    FileSizeToFriendlyStringConverter *m_fileSizeToFriendlyString;
    ObjectToBitmapImage *m_objectToBitmapImage;
    EnumConverter *m_enumConverter;
    EnumToInt *m_enumToInt;
    TagNamespaceConverter *m_tagNamespace;
    RatingConverter *m_rating;
    ArchiveStyleConverter *m_archiveStyle;
};

} // namespace Tavrel::Ui::Converters

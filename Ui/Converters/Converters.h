#pragma once

#include "Ui/Converters/BoolNegationConverter.h"
#include "Ui/Converters/BoolToVisibilityConverter.h"
#include "Ui/Converters/EmptyObjectToObjectConverter.h"
#include "Ui/Converters/EmptyStringToObjectConverter.h"
#include "Ui/Converters/FileSizeToFriendlyStringConverter.h"
#include "Ui/Converters/StringVisibilityConverter.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Converters {

// The converters the views share, by name: `Converters.boolToVisibility.convert(value)`. One set per QML
// engine.
class Converters : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Tavrel::Ui::Converters::BoolToVisibilityConverter *boolToVisibility READ boolToVisibility CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::BoolNegationConverter *boolNegation READ boolNegation CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::StringVisibilityConverter *stringVisibility READ stringVisibility CONSTANT)
    // "True"/"False" texts in the markup this follows, which its toolkit turned into booleans for the
    // properties they were bound to; QML would take any text as true, so these are booleans.
    Q_PROPERTY(Tavrel::Ui::Converters::EmptyObjectToObjectConverter *emptyObjectToObject READ emptyObjectToObject CONSTANT)
    // False for an empty or missing text, true for any other.
    Q_PROPERTY(Tavrel::Ui::Converters::EmptyStringToObjectConverter *emptyStringToObject READ emptyStringToObject CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Converters::FileSizeToFriendlyStringConverter *fileSizeToFriendlyString READ fileSizeToFriendlyString CONSTANT)

public:
    explicit Converters(QObject *parent = nullptr);

    [[nodiscard]] BoolToVisibilityConverter *boolToVisibility() const { return m_boolToVisibility; }
    [[nodiscard]] BoolNegationConverter *boolNegation() const { return m_boolNegation; }
    [[nodiscard]] StringVisibilityConverter *stringVisibility() const { return m_stringVisibility; }
    [[nodiscard]] EmptyObjectToObjectConverter *emptyObjectToObject() const { return m_emptyObjectToObject; }
    [[nodiscard]] EmptyStringToObjectConverter *emptyStringToObject() const { return m_emptyStringToObject; }
    [[nodiscard]] FileSizeToFriendlyStringConverter *fileSizeToFriendlyString() const
    {
        return m_fileSizeToFriendlyString;
    }

private:
    BoolToVisibilityConverter *m_boolToVisibility;
    BoolNegationConverter *m_boolNegation;
    StringVisibilityConverter *m_stringVisibility;
    EmptyObjectToObjectConverter *m_emptyObjectToObject;
    EmptyStringToObjectConverter *m_emptyStringToObject;
    FileSizeToFriendlyStringConverter *m_fileSizeToFriendlyString;
};

} // namespace Tavrel::Ui::Converters

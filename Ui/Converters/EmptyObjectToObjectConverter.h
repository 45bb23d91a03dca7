#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace Tavrel::Ui::Converters {

// `notEmptyValue` for a value that is there, `emptyValue` for one that is empty (here: null); a parameter
// "true" swaps the two. Subclasses say what empty means.
class EmptyObjectToObjectConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant notEmptyValue READ notEmptyValue WRITE setNotEmptyValue NOTIFY notEmptyValueChanged)
    Q_PROPERTY(QVariant emptyValue READ emptyValue WRITE setEmptyValue NOTIFY emptyValueChanged)

public:
    explicit EmptyObjectToObjectConverter(QObject *parent = nullptr);

    [[nodiscard]] QVariant notEmptyValue() const { return m_notEmptyValue; }
    void setNotEmptyValue(const QVariant &value);
    [[nodiscard]] QVariant emptyValue() const { return m_emptyValue; }
    void setEmptyValue(const QVariant &value);

Q_SIGNALS:
    void notEmptyValueChanged();
    void emptyValueChanged();

protected:
    [[nodiscard]] virtual bool isEmpty(const QVariant &value) const;
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;

private:
    QVariant m_notEmptyValue;
    QVariant m_emptyValue;
};

} // namespace Tavrel::Ui::Converters

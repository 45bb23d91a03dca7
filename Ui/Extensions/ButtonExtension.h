#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Extensions {

// Two attached properties for buttons, `ButtonExtension.teachingTip` (the teaching tip a button belongs to)
// and `ButtonExtension.hideFlyout` (the flyout it closes). The pages set them so a button names its popup in
// the markup; nothing reads them, so they carry no behaviour.
class ButtonExtension : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(Tavrel::Ui::Extensions::ButtonExtension)
    QML_UNCREATABLE("an attached type: ButtonExtension.teachingTip")
    Q_PROPERTY(QObject *teachingTip READ teachingTip WRITE setTeachingTip NOTIFY teachingTipChanged)
    Q_PROPERTY(QObject *hideFlyout READ hideFlyout WRITE setHideFlyout NOTIFY hideFlyoutChanged)

public:
    explicit ButtonExtension(QObject *parent = nullptr);

    static ButtonExtension *qmlAttachedProperties(QObject *object);

    [[nodiscard]] QObject *teachingTip() const { return m_teachingTip; }
    void setTeachingTip(QObject *tip);
    [[nodiscard]] QObject *hideFlyout() const { return m_hideFlyout; }
    void setHideFlyout(QObject *flyout);

Q_SIGNALS:
    void teachingTipChanged();
    void hideFlyoutChanged();

private:
    QPointer<QObject> m_teachingTip;
    QPointer<QObject> m_hideFlyout;
};

} // namespace Tavrel::Ui::Extensions

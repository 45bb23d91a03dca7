/*
 * Stores the two attached popup references and signals only real changes, so setting the same
 * object again triggers no binding.
 */
#include "Ui/Extensions/ButtonExtension.h"

namespace Tavrel::Ui::Extensions {

ButtonExtension::ButtonExtension(QObject *parent) : QObject(parent) {}

ButtonExtension *ButtonExtension::qmlAttachedProperties(QObject *object)
{
    // The button is the parent, so the attached object is destroyed along with it.
    return new ButtonExtension(object);
}

void ButtonExtension::setTeachingTip(QObject *tip)
{
    if (m_teachingTip == tip)
        return;
    m_teachingTip = tip;
    Q_EMIT teachingTipChanged();
}

void ButtonExtension::setHideFlyout(QObject *flyout)
{
    if (m_hideFlyout == flyout)
        return;
    m_hideFlyout = flyout;
    Q_EMIT hideFlyoutChanged();
}

} // namespace Tavrel::Ui::Extensions

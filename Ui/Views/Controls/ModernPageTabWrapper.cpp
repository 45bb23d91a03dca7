/*
 * Stores the stack and the parameter for the arriving page; both are set at construction and have
 * no setter.
 */
#include "Ui/Views/Controls/ModernPageTabWrapper.h"

#include "Ui/Views/Controls/ModernPageTab.h"

#include <utility>

namespace Tavrel::Ui::Views::Controls {

ModernPageTabWrapper::ModernPageTabWrapper(ModernPageTab *tab, QVariant parameter, QObject *parent)
    : QObject(parent)
    , m_tab(tab)
    , m_parameter(std::move(parameter))
{
}

} // namespace Tavrel::Ui::Views::Controls

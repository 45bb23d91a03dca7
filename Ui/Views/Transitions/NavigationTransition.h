#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Transitions {

// How the frame brings in a new page: the mapped class of a PagesTransition.
class NavigationTransition : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("transitions are created by the platform service")
    Q_PROPERTY(bool animated READ animated CONSTANT)

public:
    using QObject::QObject;
    [[nodiscard]] virtual bool animated() const = 0;
};

// The page appears at once.
class SuppressNavigationTransition : public NavigationTransition
{
    Q_OBJECT
public:
    using NavigationTransition::NavigationTransition;
    [[nodiscard]] bool animated() const override { return false; }
};

// The new page grows in from the centre while the old one fades.
class DrillInNavigationTransition : public NavigationTransition
{
    Q_OBJECT
public:
    using NavigationTransition::NavigationTransition;
    [[nodiscard]] bool animated() const override { return true; }
};

} // namespace Tavrel::Ui::Views::Transitions

#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

class ModernPageTab;

// What a page of a page stack receives on every arrival: the stack that shows it (through which it opens
// further pages) and its entry's parameter. Made anew for each navigation; the page that receives it owns it.
class ModernPageTabWrapper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page stack for each navigation")
    // Null once the stack has gone.
    Q_PROPERTY(Tavrel::Ui::Views::Controls::ModernPageTab *tab READ tab CONSTANT)
    Q_PROPERTY(QVariant parameter READ parameter CONSTANT)

public:
    ModernPageTabWrapper(ModernPageTab *tab, QVariant parameter, QObject *parent = nullptr);

    [[nodiscard]] ModernPageTab *tab() const { return m_tab; }
    [[nodiscard]] QVariant parameter() const { return m_parameter; }

private:
    QPointer<ModernPageTab> m_tab;
    QVariant m_parameter;
};

} // namespace Tavrel::Ui::Views::Controls

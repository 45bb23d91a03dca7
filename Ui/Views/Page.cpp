/*
 * Gives pages their default behaviour: shown() logs the class name, then calls the virtual
 * navigatedTo(), which does nothing here, like navigatingFrom().
 */
#include "Ui/Views/Page.h"

#include <QLoggingCategory>

namespace Tavrel::Ui::Views {

namespace {
// Info messages stay off until a logging rule enables them.
Q_LOGGING_CATEGORY(lcPages, "tavrel.pages", QtWarningMsg)
}

Page::Page(QObject *parent) : QObject(parent) {}

void Page::shown()
{
    qCInfo(lcPages).noquote() << "shown" << name();
    navigatedTo();
}

QString Page::name() const
{
    const QString full = QString::fromLatin1(metaObject()->className());
    return full.mid(full.lastIndexOf(u':') + 1);
}

void Page::navigatedTo() {}

void Page::navigatingFrom() {}

} // namespace Tavrel::Ui::Views

#include "Ui/Views/Page.h"

namespace Tavrel::Ui::Views {

Page::Page(QObject *parent) : QObject(parent) {}

void Page::navigatedTo() {}

void Page::navigatingFrom() {}

} // namespace Tavrel::Ui::Views

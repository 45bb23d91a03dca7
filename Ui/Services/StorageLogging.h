#pragma once

#include <QLoggingCategory>

namespace Tavrel::Ui::Services {
// The data folders and the settings files.
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
}

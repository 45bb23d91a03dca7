#pragma once

#include <QString>

namespace Tavrel::Ui::Services {

// Takes what must never leave the machine out of a text that goes into a report or onto the screen: the
// user:password of an address ("http://user:secret@host" becomes "http://host") and the token of an
// Authorization value ("Bearer abc" becomes "Bearer [Filtered]").
class CrashReportScrubber
{
public:
    CrashReportScrubber() = delete;

    [[nodiscard]] static QString scrub(const QString &text);
};

} // namespace Tavrel::Ui::Services

#pragma once

#include <QString>

#include <exception>

namespace Tavrel::Ui::Services {

// Takes what must never leave the machine out of a text that goes into a report or onto the screen: the
// user:password of an address ("http://user:secret@host" becomes "http://host") and the token of an
// Authorization value ("Bearer abc" becomes "Bearer [Filtered]").
class CrashReportScrubber
{
public:
    CrashReportScrubber() = delete;

    [[nodiscard]] static QString scrub(const QString &text);
    // The scrubbed message of an exception (what() of a std::exception, else "Unknown error").
    [[nodiscard]] static QString message(const std::exception_ptr &error);
};

} // namespace Tavrel::Ui::Services

#pragma once

#include <QString>

#include <exception>

namespace Tavrel::Shared::Services {

// Takes what must never leave the machine out of a text that goes into a report or onto the screen: the
// user:password of an address ("http://user:secret@host" becomes "http://host"), the token of an
// Authorization value ("Bearer abc" becomes "Bearer [Filtered]") and the user's home folder at the start of a
// path, which carries the user's name ("/home/alice/x" becomes "~/x").
class CrashReportScrubber
{
public:
    CrashReportScrubber() = delete;

    // `home` is the user's home folder (QDir::homePath() unless a test names another).
    [[nodiscard]] static QString scrub(const QString &text);
    [[nodiscard]] static QString scrub(const QString &text, const QString &home);
    // The scrubbed message of an exception (what() of a std::exception, else "Unknown error").
    [[nodiscard]] static QString message(const std::exception_ptr &error);
};

} // namespace Tavrel::Shared::Services

#include "Shared/Services/CrashReportScrubber.h"

#include <QDir>
#include <QRegularExpression>

namespace Tavrel::Shared::Services {

QString CrashReportScrubber::scrub(const QString &text)
{
    return scrub(text, QDir::homePath());
}

QString CrashReportScrubber::scrub(const QString &text, const QString &home)
{
    // The user part ends at the last "@" before the host: a password may hold "@" and ":" itself.
    static const QRegularExpression userInfo(QStringLiteral("//[^/\\s?#]*@"));
    static const QRegularExpression token(QStringLiteral("\\b(Bearer|Basic)\\s+[A-Za-z0-9._~+/=-]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(userInfo, QStringLiteral("//"));
    out.replace(token, QStringLiteral("\\1 [Filtered]"));
    const QString folder = QDir::cleanPath(home);
    // Without a home of its own ("/" for some service accounts) every path would lose its start.
    if (folder.size() > 1 && folder.startsWith(QLatin1Char('/'))) {
        // The folder itself or a path inside it, not a neighbour whose name only begins the same way.
        const QRegularExpression inHome(QStringLiteral("(?<![\\w.~-])") + QRegularExpression::escape(folder) +
                                        QStringLiteral("(?![\\w-])"));
        out.replace(inHome, QStringLiteral("~"));
    }
    return out;
}

QString CrashReportScrubber::message(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return scrub(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace Tavrel::Shared::Services

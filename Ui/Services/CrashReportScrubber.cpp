#include "Ui/Services/CrashReportScrubber.h"

#include <QRegularExpression>

namespace Tavrel::Ui::Services {

QString CrashReportScrubber::scrub(const QString &text)
{
    // The user part ends at the last "@" before the host: a password may hold "@" and ":" itself.
    static const QRegularExpression userInfo(QStringLiteral("//[^/\\s?#]*@"));
    static const QRegularExpression token(QStringLiteral("\\b(Bearer|Basic)\\s+[A-Za-z0-9._~+/=-]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(userInfo, QStringLiteral("//"));
    out.replace(token, QStringLiteral("\\1 [Filtered]"));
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

} // namespace Tavrel::Ui::Services

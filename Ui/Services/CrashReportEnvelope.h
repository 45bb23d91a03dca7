#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Tavrel::Ui::Services {

// One envelope of the error-tracking service: a header line, then for each item a header line
// {"type", "length"} and its payload on a line of its own. Payloads are compact JSON, which never holds a
// line break.
class CrashReportEnvelope
{
public:
    // `eventId` is left out of the header when empty (an envelope of a session alone).
    CrashReportEnvelope(const QString &dsn, const QString &eventId, const QString &sentAt);

    void addItem(QByteArrayView type, const QByteArray &payload);
    [[nodiscard]] QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace Tavrel::Ui::Services

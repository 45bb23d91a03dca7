#include "Ui/Services/CrashReportEnvelope.h"

#include "Shared/Json/Writer.h"

namespace Tavrel::Ui::Services {

CrashReportEnvelope::CrashReportEnvelope(const QString &dsn, const QString &eventId, const QString &sentAt)
{
    Shared::Json::Writer header;
    header.beginObject();
    if (!eventId.isEmpty()) {
        header.key(u"event_id");
        header.writeString(eventId);
    }
    header.key(u"sent_at");
    header.writeString(sentAt);
    header.key(u"dsn");
    header.writeString(dsn);
    header.endObject();
    m_bytes = header.take();
    m_bytes += '\n';
}

void CrashReportEnvelope::addItem(QByteArrayView type, const QByteArray &payload)
{
    Shared::Json::Writer header;
    header.beginObject();
    header.key(u"type");
    header.writeString(QLatin1StringView(type.data(), type.size()));
    header.key(u"length");
    header.writeInt(payload.size());
    header.endObject();
    m_bytes += header.take();
    m_bytes += '\n';
    m_bytes += payload;
    m_bytes += '\n';
}

} // namespace Tavrel::Ui::Services

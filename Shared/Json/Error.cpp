/*
 * Collects the message and the path of a failed read. fail() starts afresh at the value that
 * failed, callers append their steps while returning, and path() joins them in reverse, outermost
 * first.
 */
#include "Shared/Json/Error.h"

namespace Tavrel::Shared::Json {

bool Error::fail(const QString &message)
{
    // The message must not stay empty, because failed() tests for exactly that.
    m_message = message.isEmpty() ? QStringLiteral("invalid value") : message;
    m_steps.clear();
    return false;
}

void Error::addMember(QByteArrayView name)
{
    const QString text = QString::fromUtf8(name);
    // A plain name such as toc gives .toc; an empty name or one like a-b is bracketed, as in
    // ['a-b'].
    bool plain = !text.isEmpty();
    for (const QChar c : text) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) {
            plain = false;
            break;
        }
    }
    m_steps.append(plain ? QLatin1Char('.') + text : QStringLiteral("['%1']").arg(text));
}

void Error::addIndex(qsizetype index)
{
    m_steps.append(QStringLiteral("[%1]").arg(index));
}

void Error::addKey(QStringView key)
{
    addMember(key.toUtf8());
}

QString Error::path() const
{
    QString path = QStringLiteral("$");
    for (auto it = m_steps.crbegin(); it != m_steps.crend(); ++it)
        path += *it;
    return path;
}

QString Error::text() const
{
    return path() + QStringLiteral(": ") + m_message;
}

} // namespace Tavrel::Shared::Json

#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace Tavrel::Shared::Json {

// Why a read failed and where. Readers set the message at the token that failed; every enclosing record, list
// and map adds its step to the path on the way out, so the text names the member: "$.toc[1].page: ...".
class Error
{
public:
    // Sets the message and returns false, so that a reader can `return error.fail(...)`.
    bool fail(const QString &message);

    void addMember(QByteArrayView name);
    void addIndex(qsizetype index);
    void addKey(QStringView key);

    [[nodiscard]] bool failed() const { return !m_message.isEmpty(); }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString path() const;
    // The path and the message together, the form callers show.
    [[nodiscard]] QString text() const;

private:
    QString m_message;
    // Innermost step first: they arrive while the failure unwinds.
    QList<QString> m_steps;
};

} // namespace Tavrel::Shared::Json

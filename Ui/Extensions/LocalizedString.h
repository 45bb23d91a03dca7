#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Extensions {

// How markup writes a text of the string tables: Strings.get("/Pages/LoadingPage/Retry/Content"). The text is
// looked up when the binding is first evaluated; the tables never change while the program runs.
class LocalizedString : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Strings)
    QML_SINGLETON

public:
    using QObject::QObject;

    // A markup key: "/", the area, "/", the key within the area.
    Q_INVOKABLE static QString get(const QString &key);
};

} // namespace Tavrel::Ui::Extensions

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace Tavrel::Ui::Views::Content::Settings {

// The About page's two documents, each shown in the Markdown dialog under its title: the licence the program
// is distributed under and its privacy statement. They are read from the program's assets at every click and
// kept nowhere in between.
//
// UI thread.
class AboutTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AboutTexts(QObject *parent = nullptr);

    static constexpr const char *licenseAsset = ":/Tavrel/Ui/Assets/LICENSE.md";
    static constexpr const char *privacyAsset = ":/Tavrel/Ui/Assets/Privacy.md";

    // Reads the asset whole (UTF-8 unless a byte-order mark says otherwise) and shows it under the text of
    // `titleKey` of the settings table. An asset that cannot be read raises FileAccessError.
    static QCoro::Task<> show(QString asset, QString titleKey);

    Q_INVOKABLE void licenseClick();
    Q_INVOKABLE void privacyClick();
};

} // namespace Tavrel::Ui::Views::Content::Settings

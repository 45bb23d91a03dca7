#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace Tavrel::Ui::Views::Content::Settings {

// The profiles page's location row: "Change" asks for the new file with the save dialog and hands it to the
// settings view model, which writes the profiles there before it uses it; "Open" shows the folder that holds
// the profiles file (not the file) in the desktop's file manager.
//
// UI thread.
class ProfilesLocation : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ProfilesLocation(QObject *parent = nullptr);

    QCoro::Task<> change();
    // The launcher's answer is not waited for by anyone.
    QCoro::Task<> openFolder();

    Q_INVOKABLE void changeClick();
    Q_INVOKABLE void openFolderClick();
};

} // namespace Tavrel::Ui::Views::Content::Settings

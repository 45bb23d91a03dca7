#pragma once

#include "Shared/ViewModels/CategoryArchiveViewModel.h"
#include "Ui/Views/Dialogs/ContentDialog.h"

#include <QString>
#include <QUrl>

namespace Tavrel::Ui::Views::Dialogs {

// Puts one archive into the server's static categories and takes it out again, the moment the user ticks or
// unticks a row; Done only closes. The dialog makes its own view model, which lives as long as it does, and
// loads it once its view is shown. From the moment it starts closing nothing the list does reaches the server.
class CategoryArchive : public Tavrel::Ui::Views::Dialogs::ContentDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are created by the platform service")
    Q_PROPERTY(Tavrel::Shared::ViewModels::CategoryArchiveViewModel *data READ data CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool suppressed READ suppressed NOTIFY suppressedChanged)

public:
    CategoryArchive(QString archiveId, QString title);
    ~CategoryArchive() override;

    [[nodiscard]] QUrl view() const override;

    [[nodiscard]] Shared::ViewModels::CategoryArchiveViewModel *data() const { return m_data; }
    // The categories are being fetched for the first time.
    [[nodiscard]] bool loading() const { return m_loading; }
    // Toggles are ignored from now on: the dialog is closing.
    [[nodiscard]] bool suppressed() const { return m_suppressed; }

    // The user clicked the row (of the shown list): the category changes to the other state than the one the
    // view model holds for it. Ignored while suppressed or for a row that is not there.
    Q_INVOKABLE void toggleRow(int row);
    // The view starts to close.
    Q_INVOKABLE void suppressChanges();

    // Fetches the categories; showing the view starts it once.
    QCoro::Task<> load();

Q_SIGNALS:
    void loadingChanged();
    void suppressedChanged();

protected:
    void aboutToClose(Shared::Models::IDialogResult result) override;

private:
    void setLoading(bool loading);

    Shared::ViewModels::CategoryArchiveViewModel *m_data = nullptr;
    bool m_loading = false;
    bool m_loadStarted = false;
    bool m_suppressed = false;
};

} // namespace Tavrel::Ui::Views::Dialogs

#pragma once

#include "Shared/Services/IProgressConflictDialog.h"
#include "Ui/Views/Dialogs/ContentDialog.h"

#include <QString>
#include <QUrl>

namespace Tavrel::Ui::Views::Dialogs {

// Asks which reading progress wins when the page bookmarked here and the server's progress disagree: one choice
// for each, "Continue" takes the one picked. Any other way out (Escape) keeps both as they are, so the question
// comes again the next time the archive is opened.
class ProgressConflict : public Tavrel::Ui::Views::Dialogs::ContentDialog,
                         public virtual Tavrel::Shared::Services::IProgressConflictDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are created by the platform service")
    Q_PROPERTY(QString localText READ localText CONSTANT)
    Q_PROPERTY(QString remoteText READ remoteText CONSTANT)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    static constexpr int keepLocal = 0;
    static constexpr int takeRemote = 1;
    static constexpr int undecided = -1;

    // Pages counted from 1: the local one, the server's, and the archive's page count.
    ProgressConflict(int local, int remote, int pages);
    ~ProgressConflict() override;

    [[nodiscard]] QUrl view() const override;

    [[nodiscard]] QString localText() const { return m_localText; }
    [[nodiscard]] QString remoteText() const { return m_remoteText; }
    // The option marked in the view; the local progress until the user picks the other.
    [[nodiscard]] int selected() const { return m_selected; }
    void setSelected(int selected);

    // The option taken when "Continue" closed the dialog, else undecided.
    [[nodiscard]] int choice() const override { return m_choice; }

Q_SIGNALS:
    void selectedChanged();

protected:
    void aboutToClose(Shared::Models::IDialogResult result) override;

private:
    QString m_localText;
    QString m_remoteText;
    int m_selected = keepLocal;
    int m_choice = undecided;
};

} // namespace Tavrel::Ui::Views::Dialogs

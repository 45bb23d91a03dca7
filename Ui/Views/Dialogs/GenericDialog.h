#pragma once

#include "Ui/Views/Dialogs/ContentDialog.h"

#include <QString>
#include <QUrl>
#include <QVariant>

namespace Tavrel::Ui::Views::Dialogs {

// The frame of every question or message a view model raises through the platform's generic dialog: a title,
// up to three buttons and one content. The content is shown as plain text, whatever it holds: server text must
// never be read as markup.
class GenericDialog : public Tavrel::Ui::Views::Dialogs::ContentDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are created by the platform service")
    Q_PROPERTY(QString contentText READ contentText NOTIFY contentChanged)

public:
    explicit GenericDialog(QObject *parent = nullptr);
    ~GenericDialog() override;

    [[nodiscard]] QUrl view() const override;

    [[nodiscard]] QVariant content() const { return m_content; }
    void setContent(const QVariant &content);
    // What the view shows: a text as it is, anything else as its text form (empty when it has none).
    [[nodiscard]] QString contentText() const;

Q_SIGNALS:
    void contentChanged();

private:
    QVariant m_content;
};

} // namespace Tavrel::Ui::Views::Dialogs

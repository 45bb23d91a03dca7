/*
 * Shows a bundled text asset in the Markdown dialog. Each click handler passes an asset and the
 * key of its title to show(), and hands the resulting coroutine to DetachedCommand with words that
 * describe the action.
 */
#include "Ui/Views/Content/Settings/AboutTexts.h"

#include "Shared/Models/Enums.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QFile>
#include <QStringDecoder>
#include <QVariantList>

#include <memory>
#include <utility>

namespace Tavrel::Ui::Views::Content::Settings {

using Shared::Services::Service;

AboutTexts::AboutTexts(QObject *parent) : QObject(parent) {}

// The strings are taken by value because a coroutine can outlive the caller's temporaries.
QCoro::Task<> AboutTexts::show(QString asset, QString titleKey)
{
    const auto platform = Service::resolve<Shared::Services::PlatformService>();
    QString text;
    {
        // The inner scope closes the file and frees its bytes before the dialog is awaited; only
        // the decoded text lives on.
        QFile file(asset);
        if (!file.open(QIODevice::ReadOnly))
            throw Shared::Services::FileAccessError(asset, file.errorString());
        const QByteArray bytes = file.readAll();
        // The decoder drops a byte-order mark.
        QStringDecoder decoder(QStringDecoder::encodingForData(bytes).value_or(QStringConverter::Utf8));
        text = decoder.decode(bytes);
    }
    const QString title = platform->getLocalizedString(titleKey);
    // The dialog receives its arguments by position: the title first, then the text.
    QVariantList arguments{QVariant(title), QVariant(text)};
    co_await platform->openDialog(Shared::Models::Dialog::Markdown, std::move(arguments));
}

void AboutTexts::licenseClick()
{
    Shared::ViewModels::DetachedCommand::run(
        show(QString::fromLatin1(licenseAsset), QStringLiteral("Settings/About/License/Content")),
        QStringLiteral("showing the licence"));
}

void AboutTexts::privacyClick()
{
    Shared::ViewModels::DetachedCommand::run(
        show(QString::fromLatin1(privacyAsset), QStringLiteral("Settings/About/Privacy/Content")),
        QStringLiteral("showing the privacy statement"));
}

} // namespace Tavrel::Ui::Views::Content::Settings

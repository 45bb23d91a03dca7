/*
 * Turns Markdown into a QTextDocument that holds no images and passes web links to the platform's
 * browser launcher. The view hands its document to render(), which lets setMarkdown() parse the
 * text and then swaps image fragments for text in a second pass. A clicked link goes through
 * openLink() to openInBrowser(), where isOpenableLink() decides before any service is resolved.
 * The rendering and link helpers are static and use no dialog state, so they work without an
 * instance.
 */
#include "Ui/Views/Dialogs/MarkdownDialog.h"

#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Resources/ModuleUrl.h"

#include <QList>
#include <QLoggingCategory>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <memory>
#include <utility>

namespace Tavrel::Ui::Views::Dialogs {

namespace {

Q_LOGGING_CATEGORY(lcMarkdown, "tavrel.dialogs")

struct ImageAt
{
    // Character positions in the document as parsed, before any replacement.
    int position = 0;
    int length = 0;
    QString alternative;
    QTextCharFormat format;
};

// Nobody waits for the launcher: the dialog stays open whatever it answers.
QCoro::Task<> launch(std::shared_ptr<Shared::Services::PlatformService> platform, QUrl address)
{
    // The coroutine holds its own shared pointer, so the service stays alive until the launcher
    // answers.
    co_await platform->openInBrowser(std::move(address));
}

} // namespace

MarkdownDialog::MarkdownDialog() : MarkdownDialog(QString(), QString()) {}

MarkdownDialog::MarkdownDialog(QString title, QString text) : m_text(std::move(text))
{
    setTitle(title);
    // A literal: the button reads the same in every language the program ships.
    setPrimaryButtonText(QStringLiteral("Ok"));
}

MarkdownDialog::~MarkdownDialog() = default;

QUrl MarkdownDialog::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Dialogs/MarkdownDialogView.qml"));
}

void MarkdownDialog::render(QQuickTextDocument *document) const
{
    if (!document || !document->textDocument())
        return;
    renderMarkdown(*document->textDocument(), m_text);
}

bool MarkdownDialog::openLink(const QString &link) const
{
    return openInBrowser(link);
}

bool MarkdownDialog::openInBrowser(const QString &link)
{
    // Strict parsing makes a malformed address invalid instead of repairing it, so the check below
    // judges the link as written.
    const QUrl address(link, QUrl::StrictMode);
    if (!isOpenableLink(address)) {
        qCInfo(lcMarkdown) << "a link of the text is not an http or https address; it stays closed";
        return false;
    }
    // Without a built service container there is nothing to resolve the platform from, so the link
    // counts as not opened.
    if (!Shared::Services::Service::isBuilt())
        return false;
    const auto platform = Shared::Services::Service::resolve<Shared::Services::PlatformService>();
    // True therefore means that the launch was started, not that a browser opened.
    Shared::ViewModels::DetachedCommand::run(launch(platform, address), QStringLiteral("opening a link"));
    return true;
}

void MarkdownDialog::renderMarkdown(QTextDocument &document, const QString &markdown)
{
    document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                   QTextDocument::MarkdownNoHTML));
    // A shown image would be loaded from wherever the text points: a tracking pixel in the release notes.
    QList<ImageAt> images;
    // This pass only collects: editing the document here would disturb the block and fragment
    // iterators.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid() || !piece.charFormat().isImageFormat())
                continue;
            // Starting from the image's own format keeps its other properties, such as the target
            // of a link around the image; only what marks it as an image is removed.
            QTextCharFormat plain = piece.charFormat();
            const QString alternative = plain.property(QTextFormat::ImageAltText).toString();
            plain.setObjectType(QTextFormat::NoObject);
            plain.clearProperty(QTextFormat::ImageName);
            plain.clearProperty(QTextFormat::ImageAltText);
            plain.clearProperty(QTextFormat::ImageTitle);
            plain.clearProperty(QTextFormat::ImageWidth);
            plain.clearProperty(QTextFormat::ImageHeight);
            images.append({piece.position(), piece.length(), alternative, plain});
        }
    }
    // From the end, so the positions still to come stay right.
    for (auto image = images.crbegin(); image != images.crend(); ++image) {
        // With one-character images at 5 and 20, putting "logo" at 5 first would move the second
        // to 23; going backwards, 5 is still right after 20 has been replaced.
        QTextCursor cursor(&document);
        cursor.setPosition(image->position);
        // Keeping the anchor selects the image, and insertText() replaces the selection; an empty
        // alternative simply removes the image.
        cursor.setPosition(image->position + image->length, QTextCursor::KeepAnchor);
        cursor.insertText(image->alternative, image->format);
    }
}

bool MarkdownDialog::isOpenableLink(const QUrl &link)
{
    // A bare path is relative and a mailto link has no host, so both stop here; an ftp address
    // with a host passes and fails on the scheme below.
    if (!link.isValid() || link.isRelative() || link.host().isEmpty())
        return false;
    const QString scheme = link.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace Tavrel::Ui::Views::Dialogs

/*
 * Opens a page of the current profile's server in the web view that QML places inside this item.
 * The view is looked up once the item is complete, and each navigation then builds the address
 * anew from the profile and the wrapper's parameter.
 */
#include "Ui/Views/Content/WebContent.h"

#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/Extensions/ResolveOrNull.h"
#include "Ui/Views/Controls/ModernPageTab.h"
#include "Ui/Views/Controls/ModernWebView.h"

#include <QLoggingCategory>

namespace Tavrel::Ui::Views::Content {

namespace {
Q_LOGGING_CATEGORY(lcWebContent, "tavrel.ui.webcontent")
} // namespace

using Controls::ModernWebView;

WebContent::WebContent(QQuickItem *parent) : ModernBasePage(parent) {}

QString WebContent::address(QString serverAddress, const QVariant &parameter)
{
    while (serverAddress.endsWith(QLatin1Char('/')))
        serverAddress.chop(1);
    // No parameter leaves the bare server address without a warning; another type is logged and
    // left out.
    if (parameter.typeId() == QMetaType::QString)
        serverAddress += parameter.toString();
    else if (parameter.isValid())
        qCWarning(lcWebContent) << "a web page's path must be a text, not" << parameter.typeName();
    return serverAddress;
}

void WebContent::onNavigatedTo(const QVariant &navigationParameter)
{
    ModernBasePage::onNavigatedTo(navigationParameter);
    const auto settings = Extensions::resolveOrNull<Shared::Services::SettingsService>();
    const auto profile = settings ? settings->profile() : nullptr;
    if (!m_webView || !profile)
        return;
    m_webView->navigate(address(profile->serverAddress(), wrapper() ? wrapper()->parameter() : QVariant()));
}

void WebContent::componentComplete()
{
    ModernBasePage::componentComplete();
    // Found by its objectName, and only now, since QML has created the children by this point.
    m_webView = findChild<ModernWebView *>(QStringLiteral("WebView"));
    if (m_webView)
        connect(m_webView, &ModernWebView::closeRequested, this, &WebContent::webViewCloseRequested);
    else
        qCWarning(lcWebContent) << "the page holds no web view named \"WebView\"";
}

void WebContent::webViewCloseRequested()
{
    Controls::ModernPageTab *tab = wrapper() ? wrapper()->tab() : nullptr;
    // The main stack goes back only when goBackExtra returns false.
    if (tab && !tab->goBackExtra())
        tab->goBackMain();
}

} // namespace Tavrel::Ui::Views::Content

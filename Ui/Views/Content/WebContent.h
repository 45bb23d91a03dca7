#pragma once

#include "Ui/Views/Controls/ModernBasePage.h"

#include <QPointer>
#include <QString>
#include <QVariant>

namespace Tavrel::Ui::Views::Controls {
class ModernWebView;
}

namespace Tavrel::Ui::Views::Content {

// A page of the settings stack that shows one of the server's own web pages: its entry's parameter is the
// page's path on the server ("/upload"), joined to the current profile's address. When the hosted page asks to
// close, the stack goes back.
//
// UI thread.
class WebContent : public Tavrel::Ui::Views::Controls::ModernBasePage
{
    Q_OBJECT
    QML_NAMED_ELEMENT(WebContentPage)

public:
    explicit WebContent(QQuickItem *parent = nullptr);

    // The server address without any trailing "/", then the path when the parameter is a text.
    [[nodiscard]] static QString address(QString serverAddress, const QVariant &parameter);

    void onNavigatedTo(const QVariant &navigationParameter) override;

protected:
    void componentComplete() override;

private:
    void webViewCloseRequested();

    QPointer<Tavrel::Ui::Views::Controls::ModernWebView> m_webView;
};

} // namespace Tavrel::Ui::Views::Content

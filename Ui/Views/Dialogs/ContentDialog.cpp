/*
 * Runs a dialog as a coroutine: showAsync() creates the QML view, opens it, sleeps until finished
 * is emitted, destroys the view and returns the answer. The view reports through done(), which
 * stores the number in m_result, calls the aboutToClose() hook and then emits. m_view decides what
 * showing() says, so it is changed before each showingChanged. Subclasses supply view() and, where
 * they need it, the hook.
 */
#include "Ui/Views/Dialogs/ContentDialog.h"

#include "Ui/Resources/ModuleUrl.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <qcoro/qcorosignal.h>

namespace Tavrel::Ui::Views::Dialogs {

namespace {
Q_LOGGING_CATEGORY(lcDialogs, "tavrel.dialogs")
}

using Shared::Models::IDialogResult;

ContentDialog::ContentDialog(QObject *parent) : QObject(parent) {}

ContentDialog::~ContentDialog()
{
    // Runs before the QObject base deletes its children, so a view model parented to the dialog
    // outlives the view bound to it. A view already gone leaves a null pointer, which delete
    // accepts.
    delete m_view.data();
}

QUrl ContentDialog::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Dialogs/ContentDialogView.qml"));
}

QCoro::Task<IDialogResult> ContentDialog::showAsync(QObject *topLevel)
{
    auto *window = qobject_cast<QQuickWindow *>(topLevel);
    QQmlEngine *engine = window ? qmlEngine(window) : nullptr;
    if (!engine) {
        qCWarning(lcDialogs) << "no window to show a dialog on";
        co_return IDialogResult::None;
    }
    QQmlComponent component(engine, view());
    // Handed over at creation, so the view's bindings find the dialog when they are first
    // evaluated; the window's content item becomes the visual parent.
    QObject *created = component.createWithInitialProperties(
        {{QStringLiteral("dialog"), QVariant::fromValue(static_cast<QObject *>(this))},
         {QStringLiteral("parent"), QVariant::fromValue(static_cast<QObject *>(window->contentItem()))}});
    if (!created) {
        qCWarning(lcDialogs).noquote() << "the dialog view did not load:" << component.errorString();
        co_return IDialogResult::None;
    }
    // An answer left from an earlier showing would make done() ignore the new one and end the wait
    // below at once.
    m_result.reset();
    m_view = created;
    Q_EMIT showingChanged();
    QMetaObject::invokeMethod(created, "open");
    // The dialog can be destroyed while the coroutine is suspended; this pointer then turns null,
    // and it has to be tested before any member is touched.
    QPointer self(this);
    int result = 0;
    // If done() already ran inside "open", finished has been emitted and waiting for it would miss
    // it, so the stored answer is used.
    if (!m_result)
        result = co_await qCoro(this, &ContentDialog::finished);
    else
        result = *m_result;
    if (!self)
        co_return IDialogResult::None;
    // The answer arrives through a queued connection, after the view's own handlers have returned, so the view
    // can go at once. It must go before this object can: a view that outlives its dialog re-evaluates every
    // binding on a null dialog.
    delete m_view.data();
    m_view = nullptr;
    Q_EMIT showingChanged();
    switch (result) {
    case static_cast<int>(IDialogResult::Primary):
        co_return IDialogResult::Primary;
    case static_cast<int>(IDialogResult::Secondary):
        co_return IDialogResult::Secondary;
    default:
        co_return IDialogResult::None;
    }
}

void ContentDialog::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void ContentDialog::setPrimaryButtonText(const QString &text)
{
    if (m_primaryButtonText == text)
        return;
    m_primaryButtonText = text;
    Q_EMIT buttonsChanged();
}

void ContentDialog::setSecondaryButtonText(const QString &text)
{
    if (m_secondaryButtonText == text)
        return;
    m_secondaryButtonText = text;
    Q_EMIT buttonsChanged();
}

void ContentDialog::setCloseButtonText(const QString &text)
{
    if (m_closeButtonText == text)
        return;
    m_closeButtonText = text;
    Q_EMIT buttonsChanged();
}

void ContentDialog::setPrimaryButtonEnabled(bool enabled)
{
    if (m_primaryButtonEnabled == enabled)
        return;
    m_primaryButtonEnabled = enabled;
    Q_EMIT primaryButtonEnabledChanged();
}

void ContentDialog::done(int result)
{
    if (m_result)
        return;
    // Stored before the hook and the signal run, so a nested done() from either returns early.
    m_result = result;
    aboutToClose(static_cast<IDialogResult>(result));
    Q_EMIT finished(result);
}

void ContentDialog::aboutToClose(IDialogResult) {}

} // namespace Tavrel::Ui::Views::Dialogs

#pragma once

#include "Shared/Extensions/AsyncSemaphore.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Version.h"
#include "Shared/Services/IDialog.h"
#include "Shared/Services/KindTypeMap.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <mutex>

namespace Tavrel::Shared::Services {

// Everything the core needs of the desktop: pages, dialogs, localised texts, the clipboard, the system launcher,
// the theme and the program's version. The core only ever talks to this class; the desktop derives from it and
// registers its pages, transitions and dialogs by kind (StubPlatformService stands in without a desktop).
//
// Called on the UI thread. The kind maps and the symbol map are safe to read from any thread.
class PlatformService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool animationsEnabled READ animationsEnabled CONSTANT)

public:
    explicit PlatformService(QObject *parent = nullptr);
    ~PlatformService() override;

    // Held while a dialog is shown, so dialogs appear one at a time and later ones wait their turn.
    [[nodiscard]] Extensions::AsyncSemaphore &dialogLock() { return m_dialogLock; }

    // Fills the tab, dialog and symbol maps and attaches to the main window; called once by initServices().
    virtual void init();
    // The text for a key made of an area, a "/" and the text's key in that area.
    [[nodiscard]] virtual QString getLocalizedString(const QString &key) const;
    // Opens an absolute address with the system's launcher; true when it was launched.
    virtual QCoro::Task<bool> openInBrowser(QUrl address);
    // Shows a dialog made by createDialog() and answers with the button that closed it.
    virtual QCoro::Task<Models::IDialogResult> showDialog(std::shared_ptr<IDialog> dialog);
    // A plain question dialog with up to three buttons; an empty button text shows no such button.
    virtual QCoro::Task<Models::IDialogResult> openGenericDialog(QString title, QString primaryText,
                                                                QString secondaryText, QString closeText,
                                                                QVariant content);
    // Creates the dialog mapped for the kind with the arguments and shows it.
    virtual QCoro::Task<Models::IDialogResult> openDialog(Models::Dialog kind, QVariantList arguments);

    // The program's own version, four numbers.
    [[nodiscard]] virtual Models::Version version() const = 0;
    virtual void changeTheme(Models::AppTheme theme) = 0;
    // Puts the text on the clipboard without waiting for it.
    virtual void copyToClipboard(const QString &text) = 0;
    // Shows the page mapped for the kind in the main window, with a new transition of the mapped kind, and
    // hands it the parameter.
    virtual void goToPage(Models::Pages page, Models::PagesTransition transition, const QVariant &parameter) = 0;

    // Whether views animate their changes.
    [[nodiscard]] virtual bool animationsEnabled() const;

    // Kind maps. A kind can be mapped once; a second mapping raises DuplicateKeyError and keeps the first.
    // Args... are the parameter types of the constructor that creation uses (or Constructor<...> signatures).
    template<typename T, typename... Args>
    void mapDialogToType(Models::Dialog kind)
    {
        m_dialogs.map<T, Args...>(kind);
    }
    template<typename T, typename... Args>
    void mapPageToType(Models::Pages kind)
    {
        m_pages.map<T, Args...>(kind);
    }
    template<typename T>
    void mapTransitionToType(Models::PagesTransition kind)
    {
        m_transitions.map<T>(kind);
    }

    // A new instance of the dialog class mapped for the kind, built with the arguments, as a T.
    // Raises KeyNotFoundError, MissingMemberError or InvalidCastError.
    template<typename T>
    [[nodiscard]] std::shared_ptr<T> createDialog(Models::Dialog kind, const QVariantList &arguments = {}) const
    {
        return m_dialogs.create<T>(kind, arguments);
    }
    // A new instance of the transition class mapped for the kind, made with its parameterless constructor.
    template<typename T>
    [[nodiscard]] std::shared_ptr<T> createTransition(Models::PagesTransition kind) const
    {
        return m_transitions.create<T>(kind);
    }
    template<typename T = QObject>
    [[nodiscard]] std::shared_ptr<T> createPage(Models::Pages kind, const QVariantList &arguments = {}) const
    {
        return m_pages.create<T>(kind, arguments);
    }
    [[nodiscard]] bool isDialogMapped(Models::Dialog kind) const { return m_dialogs.contains(kind); }

    // The platform's icon object for a symbol; raises KeyNotFoundError when none was added.
    [[nodiscard]] QVariant symbol(Models::Symbol symbol) const;
    // Raises DuplicateKeyError for a symbol that already has its icon.
    void addSymbol(Models::Symbol symbol, const QVariant &icon);

Q_SIGNALS:
    // The reader asks to toggle full screen; the host page handles it.
    void toggleFullScreenModeRequested();
    // The archive view opened (true) or closed (false) the reader, or was attached to or detached from the window.
    void immersiveModeChanged(bool immersive);

private:
    Extensions::AsyncSemaphore m_dialogLock{1};
    KindTypeMap<Models::Dialog, IDialog> m_dialogs{QStringLiteral("dialog")};
    KindTypeMap<Models::Pages, QObject> m_pages{QStringLiteral("page")};
    KindTypeMap<Models::PagesTransition, QObject> m_transitions{QStringLiteral("transition")};
    mutable std::mutex m_symbolsMutex;
    std::map<Models::Symbol, QVariant> m_symbols;
};

} // namespace Tavrel::Shared::Services

/*
 * Declares to QML the types that live in the core, without touching the core's headers. Each
 * foreign struct is never used as an object itself; it only carries the registration macros for
 * the class it names. Services and shared view models become singletons whose create() goes
 * through containerInstance(), so markup and C++ work on the same object. Other classes are
 * exposed by name but not creatable, without a name, or as value types.
 */
#pragma once

// The core's types as QML sees them. The core is a plain Qt library, so its classes are registered here from
// the outside; the container's services and shared view models are singletons whose instance is the
// container's own (C++ keeps the ownership).

#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabListModel.h"
#include "Shared/Services/TabsService.h"
#include "Shared/Services/UpdatesService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"
#include "Shared/ViewModels/CategoryArchiveViewModel.h"
#include "Shared/ViewModels/ImagePageSetListModel.h"
#include "Shared/ViewModels/Items/ArchiveImageViewModel.h"
#include "Shared/ViewModels/Items/ArchiveItemViewModel.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"
#include "Shared/ViewModels/Items/CategoryListModel.h"
#include "Shared/ViewModels/Items/TextListModel.h"
#include "Shared/ViewModels/LoadingPageViewModel.h"
#include "Shared/ViewModels/SearchResultsViewModel.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"

#include <QJSEngine>
#include <QObject>
#include <QStringListModel>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Qml {

// The container's instance of T, kept by C++.
template<typename T>
T *containerInstance()
{
    // The shared pointer returned here is gone at the end of the statement, so the raw pointer
    // stays valid only as long as the container keeps its own reference. Resolving throws where
    // there is no container, which means Init::earlyInit() has to run before markup first uses one
    // of the singletons.
    T *instance = Shared::Services::Service::resolve<T>().get();
    // Without this the engine would take over the object that create() returns and delete it when
    // the engine goes, while the container still holds it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

namespace ModelsForeign {
// Gives moc a meta-object to attach the registration to. The enumerations declared in the foreign
// namespace are then reached as Models.ArchiveStyle.Compact.
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Tavrel::Shared::Models)
QML_NAMED_ELEMENT(Models)
} // namespace ModelsForeign

// Anonymous: markup can use the properties and methods of an instance it is handed, but can't name
// the type or create one.
struct PlatformServiceForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::Services::PlatformService)
    QML_ANONYMOUS
};

struct UpdatesServiceForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::Services::UpdatesService)
    QML_ANONYMOUS
};

// The name lets markup declare typed properties, while instances come only from C++. The text in
// QML_UNCREATABLE is what the engine reports when markup tries to create one; the same holds for
// the other uncreatable types below.
struct ServerProfileForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::Models::ServerProfile)
    QML_NAMED_ELEMENT(ServerProfile)
    QML_UNCREATABLE("profiles belong to the settings")
};

struct TabListModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::Services::TabListModel)
    QML_NAMED_ELEMENT(TabListModel)
    QML_UNCREATABLE("the tabs service owns it")
};

struct CategoryListModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::Items::CategoryListModel)
    QML_NAMED_ELEMENT(CategoryListModel)
    QML_UNCREATABLE("view models own their lists")
};

struct CategoryArchiveViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::CategoryArchiveViewModel)
    QML_NAMED_ELEMENT(CategoryArchiveViewModel)
    QML_UNCREATABLE("the category dialog creates it")
};

// The first of five singletons built alike. A new one needs the same three parts: the foreign
// class, the name with QML_SINGLETON, and a create() that returns the container's instance.
struct SettingsServiceForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::Services::SettingsService)
    QML_NAMED_ELEMENT(SettingsService)
    QML_SINGLETON

public:
    // The engine calls this instead of constructing the class. It must be public, and Q_GADGET
    // leaves the access private, so the `public:` above has to stay.
    static Shared::Services::SettingsService *create(QQmlEngine *, QJSEngine *)
    {
        return containerInstance<Shared::Services::SettingsService>();
    }
};

struct TabsServiceForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::Services::TabsService)
    QML_NAMED_ELEMENT(TabsService)
    QML_SINGLETON

public:
    static Shared::Services::TabsService *create(QQmlEngine *, QJSEngine *)
    {
        return containerInstance<Shared::Services::TabsService>();
    }
};

struct SessionServiceForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::Services::SessionService)
    QML_NAMED_ELEMENT(SessionService)
    QML_SINGLETON

public:
    // Both engine arguments are ignored, so a second engine would be given the same session object
    // and not one of its own.
    static Shared::Services::SessionService *create(QQmlEngine *, QJSEngine *)
    {
        return containerInstance<Shared::Services::SessionService>();
    }
};

// A singleton, unlike the view models further down that belong to a view: its state outlives the
// page that shows it and is still there when the page is made again.
struct LoadingPageViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::LoadingPageViewModel)
    QML_NAMED_ELEMENT(LoadingPageViewModel)
    QML_SINGLETON

public:
    static Shared::ViewModels::LoadingPageViewModel *create(QQmlEngine *, QJSEngine *)
    {
        return containerInstance<Shared::ViewModels::LoadingPageViewModel>();
    }
};

struct SettingsPageViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::SettingsPageViewModel)
    QML_NAMED_ELEMENT(SettingsPageViewModel)
    QML_SINGLETON

public:
    static Shared::ViewModels::SettingsPageViewModel *create(QQmlEngine *, QJSEngine *)
    {
        return containerInstance<Shared::ViewModels::SettingsPageViewModel>();
    }
};

// A value type is handled by copy and has no owner, so the ownership rules of the object types
// here don't apply to it. QML wants such names to begin with a lower case letter.
struct ArchiveForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::Models::Main::Archive)
    QML_VALUE_TYPE(archive)
};

struct BookmarkedArchiveForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::Models::BookmarkedArchive)
    QML_VALUE_TYPE(bookmarkedArchive)
};

struct ArchiveBaseViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::Base::ArchiveBaseViewModel)
    QML_NAMED_ELEMENT(ArchiveBaseViewModel)
    QML_UNCREATABLE("views own their view models")
};

struct ArchivePageViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::ArchivePageViewModel)
    QML_NAMED_ELEMENT(ArchivePageViewModel)
    QML_UNCREATABLE("the archive tab's content owns it")
};

struct ImagePageSetListModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::ImagePageSetListModel)
    QML_NAMED_ELEMENT(ImagePageSetListModel)
    QML_UNCREATABLE("view models own their lists")
};

// The owner decides how long the instance lives. A QML property that refers to it turns null once
// it is destroyed, so bindings that can outlast the owner have to allow for null.
struct ArchiveImageViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::Items::ArchiveImageViewModel)
    QML_NAMED_ELEMENT(ArchiveImageViewModel)
    QML_UNCREATABLE("each page thumbnail owns its own")
};

struct SearchResultsViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::SearchResultsViewModel)
    QML_NAMED_ELEMENT(SearchResultsViewModel)
    QML_UNCREATABLE("each archive list owns its own")
};

struct ArchiveItemViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::Items::ArchiveItemViewModel)
    QML_NAMED_ELEMENT(ArchiveItemViewModel)
    QML_UNCREATABLE("each archive card owns its own")
};

struct ArchiveListModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::Items::ArchiveListModel)
    QML_NAMED_ELEMENT(ArchiveListModel)
    QML_UNCREATABLE("view models own their lists")
};

struct TextListModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Shared::ViewModels::Items::TextListModel)
    QML_NAMED_ELEMENT(TextListModel)
    QML_UNCREATABLE("view models own their lists")
};

// Qt's own class, registered the same way under a name without the Q, so that markup can type its
// properties with it.
struct StringListModelForeign
{
    Q_GADGET
    QML_FOREIGN(QStringListModel)
    QML_NAMED_ELEMENT(StringListModel)
    QML_UNCREATABLE("view models own their lists")
};

} // namespace Tavrel::Ui::Qml

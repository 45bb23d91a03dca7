#include "Ui/Views/Controls/ModernWebView.h"

#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/Extensions/ResolveOrNull.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/WebEngineSetup.h"

#include <QDir>
#include <QHash>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QMetaEnum>
#include <QQuickWindow>
#include <QRegularExpression>

namespace Tavrel::Ui::Views::Controls {

namespace {

Q_LOGGING_CATEGORY(lcWebView, "tavrel.ui.webview", QtInfoMsg)

const QString styleText = QStringLiteral("p.ip {\n\tdisplay: none !important;\n}");

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

// The value of one of the browser profile's enumerations by its key. The profile's type comes with the browser
// engine's QML module, which is loaded only when a web page is first opened, so it is known here by its meta-object
// alone.
int profileEnum(const QObject *profile, const char *enumeration, const char *key)
{
    const QMetaObject *meta = profile->metaObject();
    const int index = meta->indexOfEnumerator(enumeration);
    return index < 0 ? 0 : meta->enumerator(index).keyToValue(key);
}

// One browser profile per storage folder for the whole run: two profiles on one folder would fight over its
// files, and a profile must outlive every page that used it.
QObject *sharedProfile(QQmlEngine *engine, const QString &folder, const QString &name)
{
    static QHash<QString, QPointer<QObject>> profiles;
    QPointer<QObject> &kept = profiles[folder];
    if (kept)
        return kept;
    QQmlComponent component(engine, Resources::moduleUrl(QStringLiteral("Views/Controls/ModernWebProfile.qml")),
                            QQmlComponent::PreferSynchronous);
    QObject *made = component.create();
    if (!made) {
        qCWarning(lcWebView) << "the browser profile did not load:" << component.errorString();
        return nullptr;
    }
    made->setParent(engine);
    QJSEngine::setObjectOwnership(made, QJSEngine::CppOwnership);
    // In this order: a new profile is off the record until told otherwise.
    if (!folder.isEmpty()) {
        made->setProperty("storageName", name);
        made->setProperty("offTheRecord", false);
        made->setProperty("persistentStoragePath", folder);
        made->setProperty("cachePath", QDir(folder).filePath(QStringLiteral("Cache")));
        // The server's login cookie is a session cookie: kept anyway, or the user signs in every time.
        made->setProperty("persistentCookiesPolicy",
                          profileEnum(made, "PersistentCookiesPolicy", "ForcePersistentCookies"));
    }
    made->setProperty("httpCacheType", profileEnum(made, "HttpCacheType", "MemoryHttpCache"));
    // Without a folder the profile is off the record and must not be handed to the next such page.
    if (!folder.isEmpty())
        kept = made;
    return made;
}

} // namespace

ModernWebView::ModernWebView(QQuickItem *parent) : QQuickItem(parent) {}

ModernWebView::~ModernWebView()
{
    closeDialog();
}

const QStringList &ModernWebView::allowedPaths()
{
    static const QStringList paths{QStringLiteral("/upload"), QStringLiteral("/batch"), QStringLiteral("/config"),
                                   QStringLiteral("/config/plugins"), QStringLiteral("/logs")};
    return paths;
}

QString ModernWebView::styleScript()
{
    static const QRegularExpression cleanCss(QStringLiteral("\t|\n|\r"));
    QString css = styleText;
    css.replace(cleanCss, QStringLiteral(" "));
    return QStringLiteral("var style = document.createElement('style');\nstyle.innerHTML = '") + css
           + QStringLiteral("';\ndocument.head.appendChild(style);");
}

bool ModernWebView::sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.isValid() && b.isValid() && !a.host().isEmpty() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

QString ModernWebView::storageFolder(const QString &dataFolder, const QString &profileUid)
{
    if (dataFolder.isEmpty() || !Shared::Models::ServerProfile::isCanonicalUid(profileUid))
        return {};
    return QDir(dataFolder).filePath(QStringLiteral("WebProfiles/") + profileUid);
}

void ModernWebView::navigate(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    m_startUri = url;
    Q_EMIT startUriChanged();
    giveSource(url);
}

bool ModernWebView::navigationStarting(const QUrl &uri, bool mainFrame)
{
    if (!sameOrigin(uri, m_startUri))
        return refuse(uri);
    if (!mainFrame)
        return false;
    const QString path = uri.path();
    if (path == QLatin1String("/login") || allowedPaths().contains(path)) {
        setAllowedPageReached(true);
        return false;
    }
    if (path == QLatin1String("/")) {
        Q_EMIT closeRequested();
        return true;
    }
    if (path == m_startUri.path()) {
        setTitle(QStringLiteral("Loading..."));
        return false;
    }
    if (!m_allowedPageReached)
        return refuse(uri);
    // Once back to the page the view was opened for; the page asked for is not loaded at all.
    setAllowedPageReached(false);
    const QUrl start = m_startUri;
    QMetaObject::invokeMethod(
        this, [this, start] { giveSource(start); }, Qt::QueuedConnection);
    return true;
}

void ModernWebView::navigationCompleted(bool succeeded)
{
    if (succeeded)
        setTitle(QString());
}

void ModernWebView::componentComplete()
{
    QQuickItem::componentComplete();
    followShown();
}

void ModernWebView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        followShown();
}

void ModernWebView::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void ModernWebView::setAllowedPageReached(bool reached)
{
    if (m_allowedPageReached == reached)
        return;
    m_allowedPageReached = reached;
    Q_EMIT allowedPageReachedChanged();
}

void ModernWebView::giveSource(const QUrl &source)
{
    m_pendingSource = source;
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog, "load", Q_ARG(QVariant, QVariant(source)));
}

bool ModernWebView::refuse(const QUrl &uri)
{
    qCDebug(lcWebView) << "refused" << uri.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    Q_EMIT navigationRefused(uri);
    return true;
}

void ModernWebView::followShown()
{
    const bool shown = isComponentComplete() && window() && isVisible();
    if (!shown) {
        closeDialog();
        return;
    }
    if (m_dialog || m_openQueued)
        return;
    // Not from inside the scene change that made the item shown.
    m_openQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_openQueued = false;
            if (isComponentComplete() && window() && isVisible() && !m_dialog)
                openDialog();
        },
        Qt::QueuedConnection);
}

void ModernWebView::openDialog()
{
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    // Without its set-up before the application object (a process that is not the program) the engine would
    // start half-made: the page stays empty.
    if (!WebEngineSetup::prepared()) {
        qCInfo(lcWebView) << "the browser engine was not set up at the start: no web window";
        return;
    }
    QObject *browserProfile = profile();
    if (!browserProfile)
        return;
    QQmlComponent component(engine, Resources::moduleUrl(QStringLiteral("Views/Controls/ModernWebViewDialog.qml")),
                            QQmlComponent::PreferSynchronous);
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("owner"), QVariant::fromValue(this)},
         {QStringLiteral("profile"), QVariant::fromValue(browserProfile)}},
        qmlContext(this));
    auto *dialog = qobject_cast<QQuickWindow *>(made);
    if (!dialog) {
        qCWarning(lcWebView) << "the web window did not load:" << component.errorString();
        delete made;
        return;
    }
    m_dialog = dialog;
    dialog->setTitle(QStringLiteral("Web View"));
    dialog->setTransientParent(window());
    if (!m_pendingSource.isEmpty())
        giveSource(m_pendingSource);
    dialog->show();
    Q_EMIT dialogChanged();
}

void ModernWebView::closeDialog()
{
    if (!m_dialog)
        return;
    QQuickWindow *dialog = m_dialog;
    m_dialog = nullptr;
    dialog->close();
    dialog->deleteLater();
    Q_EMIT dialogChanged();
}

QObject *ModernWebView::profile()
{
    QString folder;
    QString uid;
    const auto files = Extensions::resolveOrNull<Shared::Services::IFilesService>();
    const auto settings = Extensions::resolveOrNull<Shared::Services::SettingsService>();
    if (const auto current = settings ? settings->profile() : nullptr) {
        uid = current->uid();
        folder = storageFolder(files ? files->localFolder() : QString(), uid);
    }
    return sharedProfile(qmlEngine(this), folder, uid);
}

} // namespace Tavrel::Ui::Views::Controls

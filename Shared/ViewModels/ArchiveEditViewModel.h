#pragma once

#include "Shared/Messages/NotificationSeverity.h"
#include "Shared/Models/EditableTag.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/Plugin.h"
#include "Shared/ViewModels/Items/EditableTagListModel.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Tavrel::Shared::Models::Main {
class PluginResultData;
} // namespace Tavrel::Shared::Models::Main

namespace Tavrel::Shared::Services {
class ImageProcessingService;
class ImagesService;
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// Behind the archive metadata editor: title, summary and tags of one archive, the tags either as one
// comma-separated text or as coloured items; a metadata plug-in of the server run on the archive, whose tags,
// title and summary the user may adopt; and saving it all back. One per editor, on the UI thread.
//
// The owner sets the archive and reloads. Saving is refused until a reload has brought the archive's record:
// before that the texts are empty, and sending them would wipe the archive's metadata on the server.
class ArchiveEditViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString archiveId READ archiveId NOTIFY archiveChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString tags READ tags WRITE setTags NOTIFY tagsChanged)
    Q_PROPERTY(QImage thumbnail READ thumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(QString newTitle READ newTitle NOTIFY newTitleChanged)
    Q_PROPERTY(QString newSummary READ newSummary NOTIFY newSummaryChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // -1 for none; the row in plugins otherwise.
    Q_PROPERTY(int currentPluginIndex READ currentPluginIndex WRITE setCurrentPluginIndex NOTIFY
                   currentPluginChanged)
    Q_PROPERTY(QString currentPluginName READ currentPluginName NOTIFY currentPluginChanged)
    Q_PROPERTY(bool useTextTags READ useTextTags WRITE setUseTextTags NOTIFY useTextTagsChanged)
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *plugins READ pluginsModel CONSTANT)
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *tagsList READ tagsListModel CONSTANT)
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *pluginTagsList READ pluginTagsListModel
                   NOTIFY pluginTagsListChanged)
    Q_PROPERTY(QString pluginArgument READ pluginArgument WRITE setPluginArgument NOTIFY pluginArgumentChanged)
    // Reload, save, title and summary adoption, clearing the tags and clicking a tag.
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY canEditChanged)
    Q_PROPERTY(bool canUsePlugin READ canUsePlugin NOTIFY canUsePluginChanged)
    Q_PROPERTY(bool canAddPluginTags READ canAddPluginTags NOTIFY canAddPluginTagsChanged)

public:
    using TagList = Items::EditableTagListModel;
    using PluginList = Items::RecordListModel<Models::Main::Plugin>;

    ArchiveEditViewModel(std::shared_ptr<Services::SettingsService> settings,
                         std::shared_ptr<Services::ImageProcessingService> imageProcessing,
                         std::shared_ptr<Services::ImagesService> images, QObject *parent = nullptr);
    ~ArchiveEditViewModel() override;

    [[nodiscard]] const std::optional<Models::Main::Archive> &archive() const { return m_archive; }
    // Another archive (another id) is not yet loaded: saving waits for the next reload. The same id takes the
    // record without a notification.
    void setArchive(const Models::Main::Archive &archive);
    [[nodiscard]] QString archiveId() const { return m_archive ? m_archive->arcid : QString(); }
    // Whether a reload brought the record of the archive set.
    [[nodiscard]] bool loaded() const { return m_loaded; }

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QString summary() const { return m_summary; }
    void setSummary(const QString &summary);
    [[nodiscard]] QString tags() const { return m_tags; }
    void setTags(const QString &tags);
    [[nodiscard]] QImage thumbnail() const { return m_thumbnail; }
    [[nodiscard]] QString newTitle() const { return m_newTitle; }
    [[nodiscard]] QString newSummary() const { return m_newSummary; }
    [[nodiscard]] bool saving() const { return m_saving; }

    [[nodiscard]] std::optional<Models::Main::Plugin> currentPlugin() const;
    [[nodiscard]] int currentPluginIndex() const { return m_currentPlugin; }
    // A row outside plugins means none.
    void setCurrentPluginIndex(int index);
    [[nodiscard]] QString currentPluginName() const;
    [[nodiscard]] bool useTextTags() const { return m_useTextTags; }
    void setUseTextTags(bool value);
    [[nodiscard]] QString pluginArgument() const { return m_pluginArgument; }
    void setPluginArgument(const QString &argument);

    [[nodiscard]] PluginList &plugins() { return m_plugins; }
    [[nodiscard]] TagList &tagsList() { return m_tagsList; }
    [[nodiscard]] TagList &pluginTagsList() { return m_pluginTagsList; }
    [[nodiscard]] Items::RecordListModelBase *pluginsModel() { return &m_plugins; }
    [[nodiscard]] Items::RecordListModelBase *tagsListModel() { return &m_tagsList; }
    [[nodiscard]] Items::RecordListModelBase *pluginTagsListModel() { return &m_pluginTagsList; }

    [[nodiscard]] bool canEdit() const { return !m_saving; }
    [[nodiscard]] bool canUsePlugin() const { return !m_saving && m_plugins.count() > 0; }
    [[nodiscard]] bool canAddPluginTags() const { return canUsePlugin() && m_pluginTagsList.count() > 0; }

    // Title, summary, tags and thumbnail from the server, then the plug-ins. A missing record leaves the texts as
    // they were. Never raises: a failure goes to the crash reporter.
    QCoro::Task<> reload();
    // Title, tags and summary to the server; on success the archive record follows and the plug-in's proposals
    // are dropped. Never raises: an unexpected failure is reported and told to the user, and saving ends.
    QCoro::Task<> save();
    // Saves, then runs the current plug-in on the archive and offers what it proposes. Never raises.
    QCoro::Task<> usePlugin();
    // The server's metadata plug-ins; the first becomes the current one. A missing or empty list leaves the list
    // as it was and chooses none.
    QCoro::Task<> reloadPlugins();

    // The items for a tags text, namespaced tags first, each group in the locale's order, then the add item.
    void reloadTagsList(const QString &tags);
    // The items' texts joined by ", ".
    [[nodiscard]] QString buildTags() const;
    // A click on an item: the add item adds an empty tag, a plug-in tag is adopted once, a plain tag goes.
    void handleTagCommand(const std::optional<Models::EditableTag> &tag);
    // Adopts every proposed tag the list does not hold yet.
    void addPluginTags();
    void clearTags();
    // Adopt the plug-in's proposals.
    void setTitle();
    void setSummary();
    // The tag with its colour; the add item unchanged.
    [[nodiscard]] static Models::EditableTag colorTag(Models::EditableTag tag);

    // Fire-and-forget forms for the view; each does nothing while it cannot execute.
    Q_INVOKABLE void reloadCommand();
    Q_INVOKABLE void saveCommand();
    Q_INVOKABLE void usePluginCommand();
    Q_INVOKABLE void setTitleCommand();
    Q_INVOKABLE void setSummaryCommand();
    Q_INVOKABLE void clearTagsCommand();
    Q_INVOKABLE void tagCommand(const Tavrel::Shared::Models::EditableTag &tag);
    Q_INVOKABLE void addPluginTagsCommand();

Q_SIGNALS:
    void archiveChanged();
    void titleChanged();
    void summaryChanged();
    void tagsChanged();
    void thumbnailChanged();
    void newTitleChanged();
    void newSummaryChanged();
    void savingChanged();
    void currentPluginChanged();
    void useTextTagsChanged();
    void pluginTagsListChanged();
    void pluginArgumentChanged();
    void canEditChanged();
    void canUsePluginChanged();
    void canAddPluginTagsChanged();

private:
    struct CanExecute
    {
        bool edit = false;
        bool usePlugin = false;
        bool addPluginTags = false;
    };

    // Notifies the can-execute states that moved since they were last looked at.
    void refreshCanExecute();
    void setSaving(bool saving);
    void setThumbnail(const QImage &thumbnail);
    void setNewTitle(const QString &title);
    void setNewSummary(const QString &summary);
    void clearPluginTags();
    // Before the add item, which ends the list.
    void insertBeforeLast(const Models::EditableTag &tag);
    void adoptPluginAnswer(const Models::Main::PluginResultData &data);
    static void notify(const QString &title, const QString &content, Messages::NotificationSeverity severity);

    std::shared_ptr<Services::ImageProcessingService> m_imageProcessing;
    std::shared_ptr<Services::ImagesService> m_images;

    std::optional<Models::Main::Archive> m_archive;
    bool m_loaded = false;
    QString m_title;
    QString m_summary;
    QString m_tags;
    QImage m_thumbnail;
    QString m_newTitle;
    QString m_newSummary;
    bool m_saving = false;
    CanExecute m_canExecute;
    int m_currentPlugin = -1;
    bool m_useTextTags = false;
    QString m_pluginArgument;
    PluginList m_plugins;
    TagList m_tagsList;
    TagList m_pluginTagsList;
};

} // namespace Tavrel::Shared::ViewModels

/*
 * Holds the edited title, summary and tags of one archive and moves them between the server and
 * the page. reload() fills the fields from a fresh record, save() sends them back, and usePlugin()
 * saves first and then collects a metadata plug-in's proposals, which mostly wait in fields of
 * their own until they are adopted. Tags exist twice, as the text m_tags and as the list
 * m_tagsList, and m_useTextTags decides which of them save() takes. The coroutines check a
 * QPointer after their waits, since the editor may be gone by then.
 */
#include "Shared/ViewModels/ArchiveEditViewModel.h"

#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/Main/PluginType.h"
#include "Shared/Models/Main/UsePluginResult.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QByteArray>
#include <QCollator>
#include <QList>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Tavrel::Shared::ViewModels {

using Messages::NotificationSeverity;
using Models::EditableTag;
using Models::Main::Archive;
using Models::Main::Plugin;
using Models::Main::PluginResultData;
using Models::Main::UsePluginResult;
using Providers::ArchivesProvider;
using Providers::ServerProvider;
using Services::CrashReporter;

namespace {

// The thumbnail is decoded to this height; the width follows the image.
constexpr int thumbnailHeight = 275;

// Strips commas and spaces from both ends and keeps those inside: ", a, b, " becomes "a, b", and a
// text of nothing but separators becomes empty.
QString withoutEdgeSeparators(const QString &text)
{
    const auto separator = [](QChar c) { return c == QLatin1Char(',') || c == QLatin1Char(' '); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && separator(text.at(begin)))
        ++begin;
    while (end > begin && separator(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString withoutTrailingSpace(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// An editor without an archive is its owner's mistake; the guards report it like any other failure.
[[noreturn]] void noArchive()
{
    throw std::logic_error("the archive editor was used before it was given an archive");
}

} // namespace

// Without a settings service the editor starts with the tag list, not the text. The button states
// taken at the end are the baseline that refreshCanExecute() compares with.
ArchiveEditViewModel::ArchiveEditViewModel(std::shared_ptr<Services::SettingsService> settings,
                                           std::shared_ptr<Services::ImageProcessingService> imageProcessing,
                                           std::shared_ptr<Services::ImagesService> images, QObject *parent)
    : QObject(parent)
    , m_imageProcessing(std::move(imageProcessing))
    , m_images(std::move(images))
    // Read once: the editor keeps the mode it was opened in.
    , m_useTextTags(settings ? !settings->useVisualTags() : false)
{
    // Looked at again once a list change is whole, so that replacing a list does not flicker a button.
    m_canExecute = {canEdit(), canUsePlugin(), canAddPluginTags()};
}

ArchiveEditViewModel::~ArchiveEditViewModel() = default;

void ArchiveEditViewModel::setArchive(const Archive &archive)
{
    // A record with the same id replaces the stored one silently and leaves the edits alone. For
    // another id m_loaded drops to false: the fields still hold the former archive's values, and
    // save() must not write those under the new id before reload() has filled them.
    const bool another = !m_archive || m_archive->arcid != archive.arcid;
    m_archive = archive;
    if (!another)
        return;
    m_loaded = false;
    Q_EMIT archiveChanged();
}

void ArchiveEditViewModel::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void ArchiveEditViewModel::setSummary(const QString &summary)
{
    if (m_summary == summary)
        return;
    m_summary = summary;
    Q_EMIT summaryChanged();
}

void ArchiveEditViewModel::setTags(const QString &tags)
{
    if (m_tags == tags)
        return;
    m_tags = tags;
    Q_EMIT tagsChanged();
}

void ArchiveEditViewModel::setThumbnail(const QImage &thumbnail)
{
    if (m_thumbnail == thumbnail)
        return;
    m_thumbnail = thumbnail;
    Q_EMIT thumbnailChanged();
}

void ArchiveEditViewModel::setNewTitle(const QString &title)
{
    if (m_newTitle == title)
        return;
    m_newTitle = title;
    Q_EMIT newTitleChanged();
}

void ArchiveEditViewModel::setNewSummary(const QString &summary)
{
    if (m_newSummary == summary)
        return;
    m_newSummary = summary;
    Q_EMIT newSummaryChanged();
}

void ArchiveEditViewModel::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
    // The flag is stored and announced first, so the button states are worked out from its new
    // value.
    refreshCanExecute();
}

std::optional<Plugin> ArchiveEditViewModel::currentPlugin() const
{
    // The index may be -1 for no choice, or point past a list that has shrunk; both give no
    // plug-in.
    if (m_currentPlugin < 0 || m_currentPlugin >= m_plugins.count())
        return std::nullopt;
    return m_plugins.records().at(m_currentPlugin);
}

void ArchiveEditViewModel::setCurrentPluginIndex(int index)
{
    // An index outside the list counts as no choice: with three plug-ins 0 to 2 are kept, while 3
    // and -5 both become -1.
    if (index < 0 || index >= m_plugins.count())
        index = -1;
    if (m_currentPlugin == index)
        return;
    m_currentPlugin = index;
    Q_EMIT currentPluginChanged();
}

QString ArchiveEditViewModel::currentPluginName() const
{
    const std::optional<Plugin> plugin = currentPlugin();
    return plugin ? plugin->name : QString();
}

void ArchiveEditViewModel::setUseTextTags(bool value)
{
    if (m_useTextTags == value)
        return;
    m_useTextTags = value;
    Q_EMIT useTextTagsChanged();
}

void ArchiveEditViewModel::setPluginArgument(const QString &argument)
{
    if (m_pluginArgument == argument)
        return;
    m_pluginArgument = argument;
    Q_EMIT pluginArgumentChanged();
}

void ArchiveEditViewModel::refreshCanExecute()
{
    const CanExecute now{canEdit(), canUsePlugin(), canAddPluginTags()};
    // The new states are stored before a signal goes out, so a slot that calls back into this
    // method compares with the current states and does not announce the same change again.
    const CanExecute before = std::exchange(m_canExecute, now);
    if (before.edit != now.edit)
        Q_EMIT canEditChanged();
    if (before.usePlugin != now.usePlugin)
        Q_EMIT canUsePluginChanged();
    if (before.addPluginTags != now.addPluginTags)
        Q_EMIT canAddPluginTagsChanged();
}

QCoro::Task<> ArchiveEditViewModel::reload()
{
    QPointer<ArchiveEditViewModel> self(this);
    try {
        if (!m_archive)
            noArchive();
        // The id is copied because m_archive may be replaced during the waits below; the later
        // checks compare against this copy.
        const QString id = m_archive->arcid;
        const std::optional<Archive> record = co_await ArchivesProvider::getArchive(id);
        if (!self)
            co_return;
        // A record that came back for an archive set meanwhile is not this one's.
        if (record && archiveId() == id) {
            setTitle(record->title);
            setSummary(record->summary);
            reloadTagsList(record->tags);
            // Set before the thumbnail is fetched, so that a failure with the picture does not
            // keep the user from saving the texts.
            m_loaded = true;
            // Local copies keep both services alive through the waits, even when the editor is
            // destroyed in between.
            const std::shared_ptr<Services::ImagesService> images = m_images;
            const std::shared_ptr<Services::ImageProcessingService> decoder = m_imageProcessing;
            if (!images || !decoder)
                throw std::logic_error("the archive editor has no image services");
            const std::optional<QByteArray> bytes = co_await images->getThumbnailCached(id, 0, false, false);
            if (!self)
                co_return;
            const QImage thumbnail = co_await decoder->byteToBitmap(bytes.value_or(QByteArray()),
                                                                    QSize(0, thumbnailHeight));
            if (!self)
                co_return;
            // Two waits have passed since the last comparison, so the picture may belong to an
            // archive that is no longer shown.
            if (archiveId() == id)
                setThumbnail(thumbnail);
        }
        // Runs when the record was missing or out of date as well, but not after an exception
        // above, which goes straight to the handler.
        co_await reloadPlugins();
    } catch (...) {
        CrashReporter::captureCurrent(QStringLiteral("archive editor reload"));
    }
}

QCoro::Task<> ArchiveEditViewModel::reloadPlugins()
{
    QPointer<ArchiveEditViewModel> self(this);
    const std::optional<QList<Plugin>> list = co_await ServerProvider::getPlugins(Models::Main::PluginType::Metadata);
    if (!self)
        co_return;
    // With no answer or an empty one the proposals stay as they are and just the selection is
    // dropped.
    if (!list || list->isEmpty()) {
        setCurrentPluginIndex(-1);
        co_return;
    }
    m_pluginTagsList.clear();
    setNewTitle({});
    setNewSummary({});
    // Read before the list is cleared, because currentPlugin() looks the plug-in up in that list.
    const QString before = currentPlugin() ? currentPlugin()->_namespace : QString();
    const int beforeIndex = m_currentPlugin;
    m_plugins.clear();
    m_plugins.appendAll(*list);
    // Assigned directly: setCurrentPluginIndex(0) would stay silent if the index was 0 already,
    // even though a different plug-in may now stand there.
    m_currentPlugin = 0;
    // The list is new, so is the plug-in chosen, unless it stands where the same one stood.
    if (beforeIndex != 0 || before != list->first()._namespace)
        Q_EMIT currentPluginChanged();
    refreshCanExecute();
    Q_EMIT pluginTagsListChanged();
}

// Rebuilds the list from a comma-separated text, tags with a namespace first and each group in the
// collator's order. "zebra, artist:x, apple" gives artist:x, apple, zebra and then the Add entry.
// The text is then rebuilt from the list, so m_tags ends up as "artist:x, apple, zebra".
void ArchiveEditViewModel::reloadTagsList(const QString &tags)
{
    m_tagsList.clear();
    QStringList parts = tags.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QCollator collator;
    const auto namespaced = [](const QString &part) { return part.contains(QLatin1Char(':')); };
    // Tags that compare equal keep the order they came in; duplicates are not removed.
    std::stable_sort(parts.begin(), parts.end(), [&](const QString &a, const QString &b) {
        const bool aNamespaced = namespaced(a);
        if (aNamespaced != namespaced(b))
            return aNamespaced;
        return collator.compare(a.trimmed(), b.trimmed()) < 0;
    });
    for (const QString &part : std::as_const(parts))
        m_tagsList.append(colorTag(EditableTag::plain(part.trimmed())));
    // The Add entry has to be last, since insertBeforeLast() counts on it.
    m_tagsList.append(EditableTag::add());
    setTags(buildTags());
}

// Joins the list into the text form without the Add entry. The tags "a" and "b" first give "a, b,
// ", and the trim takes off the tail. A blank tag left at the end disappears the same way: "a, , "
// becomes "a".
QString ArchiveEditViewModel::buildTags() const
{
    QString joined;
    for (const EditableTag &tag : m_tagsList.records()) {
        if (tag.isAdd())
            continue;
        joined += tag.tag;
        joined += QLatin1String(", ");
    }
    return withoutEdgeSeparators(joined);
}

void ArchiveEditViewModel::insertBeforeLast(const EditableTag &tag)
{
    // With four entries, the last being Add, the new tag goes in at index 3 and Add moves to 4.
    m_tagsList.insert(m_tagsList.count() - 1, tag);
}

// What a tag does depends on its kind: Add inserts a blank tag to type into, a plug-in's proposal
// is taken over as a plain tag unless the list has it, and a plain tag is removed. m_tags is left
// alone here; with the tag list in use save() builds the text from the list.
void ArchiveEditViewModel::handleTagCommand(const std::optional<EditableTag> &tag)
{
    if (!tag)
        return;
    switch (tag->kind) {
    case EditableTag::Kind::Add:
        insertBeforeLast(EditableTag::plain(QString()));
        return;
    case EditableTag::Kind::Plugin:
        if (m_tagsList.indexOf(*tag) < 0)
            insertBeforeLast(colorTag(EditableTag::plain(tag->tag)));
        return;
    case EditableTag::Kind::Plain:
        m_tagsList.remove(*tag);
        return;
    }
}

void ArchiveEditViewModel::addPluginTags()
{
    // The loop runs over a copy of the proposals, and the tag list is searched anew for each, so
    // tags inserted a moment ago count too. Inserting before the Add entry keeps the proposals in
    // their order.
    const QList<EditableTag> proposed = m_pluginTagsList.records();
    for (const EditableTag &tag : proposed) {
        if (m_tagsList.indexOf(tag) < 0)
            insertBeforeLast(colorTag(EditableTag::plain(tag.tag)));
    }
}

void ArchiveEditViewModel::clearTags()
{
    setTags(QString());
    // Parsing an empty text leaves just the Add entry, so the list and the text are empty
    // together.
    reloadTagsList(QString());
}

// Takes the proposed title into the edited one. The server learns of it with the next save(), and
// the proposal itself stays until it is cleared.
void ArchiveEditViewModel::setTitle()
{
    setTitle(m_newTitle);
}

void ArchiveEditViewModel::setSummary()
{
    setSummary(m_newSummary);
}

EditableTag ArchiveEditViewModel::colorTag(EditableTag tag)
{
    // The Add entry keeps its own colour; for the others the colour follows from the tag's text.
    if (!tag.isAdd())
        tag.color = EditableTag::colorOf(tag.tag);
    return tag;
}

void ArchiveEditViewModel::clearPluginTags()
{
    m_pluginTagsList.clear();
    // The button states are refreshed after the list is emptied, as adding proposals has a state
    // of its own.
    refreshCanExecute();
    Q_EMIT pluginTagsListChanged();
}

QCoro::Task<> ArchiveEditViewModel::save()
{
    QPointer<ArchiveEditViewModel> self(this);
    const auto saving = Extensions::ScopeGuard::raise(this, &ArchiveEditViewModel::setSaving);
    try {
        if (!m_archive)
            noArchive();
        // Without this check the fields of an editor that has not loaded would overwrite the
        // server's record.
        if (!m_loaded) {
            notify(QStringLiteral("Nothing to save yet"),
                   QStringLiteral("The archive's details have not come from the server yet; reload before saving."),
                   NotificationSeverity::Warning);
            co_return;
        }
        // The values are copied before the wait, so the stored record later gets exactly what was
        // sent, even if the user typed on meanwhile.
        const QString id = m_archive->arcid;
        const QString title = m_title;
        const QString summary = m_summary;
        const QString tags = m_useTextTags ? m_tags : buildTags();
        const bool saved = co_await ArchivesProvider::updateArchive(id, title, tags, summary);
        // An unsuccessful update ends here with the stored record and the proposals unchanged.
        if (!self || !saved)
            co_return;
        // Another archive may have been set during the request; its record must not receive these
        // values.
        if (m_archive && m_archive->arcid == id) {
            m_archive->title = title;
            m_archive->summary = summary;
            m_archive->tags = tags;
            m_archive->updateTags();
        }
        // Brings the form that was not edited into line: the list is rebuilt from the text, or the
        // text from the list.
        if (m_useTextTags)
            reloadTagsList(tags);
        else
            setTags(buildTags());
        clearPluginTags();
        setNewTitle({});
        setNewSummary({});
        Q_EMIT archiveChanged();
    } catch (...) {
        CrashReporter::captureCurrent(QStringLiteral("archive editor save"));
        notify(QStringLiteral("Error while saving"), QStringLiteral("The archive could not be saved."),
               NotificationSeverity::Error);
    }
}

QCoro::Task<> ArchiveEditViewModel::usePlugin()
{
    QPointer<ArchiveEditViewModel> self(this);
    try {
        // A copy, so a selection changed or a list reloaded during save() does not alter which
        // plug-in runs.
        const std::optional<Plugin> plugin = currentPlugin();
        if (!plugin)
            co_return;
        // The edits are on the server before the plug-in looks at the archive.
        co_await save();
        if (!self)
            co_return;
        // Raised after save() has ended, because save() raises the same flag for its own run.
        const auto saving = Extensions::ScopeGuard::raise(this, &ArchiveEditViewModel::setSaving);
        // save() clears the proposals just when it succeeds, so an earlier run's are dropped here
        // as well.
        clearPluginTags();
        setNewTitle({});
        setNewSummary({});
        if (!m_archive)
            noArchive();
        const std::optional<UsePluginResult> answer =
            co_await ServerProvider::usePlugin(plugin->_namespace, m_archive->arcid, m_pluginArgument);
        if (!self || !answer)
            co_return;
        // The request worked but the plug-in refused; its own error text is what the user sees.
        if (!answer->success) {
            notify(QStringLiteral("Error while fetching tags"), answer->error, NotificationSeverity::Error);
            co_return;
        }
        if (!answer->data) {
            notify(QStringLiteral("Error while fetching tags"),
                   QStringLiteral("The plug-in reported success but sent no metadata."),
                   NotificationSeverity::Error);
            co_return;
        }
        adoptPluginAnswer(*answer->data);
    } catch (...) {
        CrashReporter::captureCurrent(QStringLiteral("archive editor plug-in run"));
        notify(QStringLiteral("Error while fetching tags"), QStringLiteral("The plug-in run failed."),
               NotificationSeverity::Error);
    }
}

// In text mode new tags go straight into m_tags: "a, b " plus "c" gives "a, b,c", while "a, "
// already has its comma and gives "a, c". In list mode they become proposals in m_pluginTagsList.
// Title and summary are put forward as proposals in both modes.
void ArchiveEditViewModel::adoptPluginAnswer(const PluginResultData &data)
{
    if (!data.new_tags.isEmpty()) {
        if (m_useTextTags) {
            const QString trimmed = withoutTrailingSpace(m_tags);
            // An empty text takes the tags as they are; a comma in front would make an empty first tag.
            if (trimmed.isEmpty())
                setTags(data.new_tags);
            else if (!trimmed.endsWith(QLatin1Char(',')))
                setTags(trimmed + QLatin1Char(',') + data.new_tags);
            else
                setTags(m_tags + data.new_tags);
        } else {
            const QStringList parts = data.new_tags.split(QLatin1Char(','));
            // The plug-in kind is what makes handleTagCommand() add such a tag instead of removing
            // it.
            for (const QString &part : parts)
                m_pluginTagsList.append(colorTag(EditableTag::plugin(part.trimmed())));
            refreshCanExecute();
            Q_EMIT pluginTagsListChanged();
        }
    }
    // A title equal to the edited one is not proposed, as adopting it would change nothing; the
    // summary is taken without that comparison.
    if (!data.title.isEmpty() && data.title != m_title)
        setNewTitle(data.title);
    if (!data.summary.isEmpty())
        setNewSummary(data.summary);
}

void ArchiveEditViewModel::notify(const QString &title, const QString &content, NotificationSeverity severity)
{
    // Stays until the user closes it or another one replaces it.
    Messages::ShowNotification::send(title, content, 0, severity);
}

void ArchiveEditViewModel::reloadCommand()
{
    // The state is asked again at the call, so a click that arrives after editing was blocked
    // starts nothing. The coroutine runs detached and handles its own exceptions.
    if (canEdit())
        DetachedCommand::run(reload(), QStringLiteral("archive editor reload"));
}

void ArchiveEditViewModel::saveCommand()
{
    if (canEdit())
        DetachedCommand::run(save(), QStringLiteral("archive editor save"));
}

void ArchiveEditViewModel::usePluginCommand()
{
    // Goes by the plug-in state rather than canEdit(); usePlugin() still returns quietly when no
    // plug-in is chosen.
    if (canUsePlugin())
        DetachedCommand::run(usePlugin(), QStringLiteral("archive editor plug-in run"));
}

void ArchiveEditViewModel::setTitleCommand()
{
    if (canEdit())
        setTitle();
}

void ArchiveEditViewModel::setSummaryCommand()
{
    if (canEdit())
        setSummary();
}

void ArchiveEditViewModel::clearTagsCommand()
{
    if (canEdit())
        clearTags();
}

void ArchiveEditViewModel::tagCommand(const EditableTag &tag)
{
    // The edit state is checked here and not in handleTagCommand(), which acts on the list
    // whatever that state is.
    if (canEdit())
        handleTagCommand(tag);
}

void ArchiveEditViewModel::addPluginTagsCommand()
{
    // Has its own condition, which refreshCanExecute() tracks apart from the edit state.
    if (canAddPluginTags())
        addPluginTags();
}

} // namespace Tavrel::Shared::ViewModels

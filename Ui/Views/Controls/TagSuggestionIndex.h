#pragma once

#include "Shared/Models/Main/TagStats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace Tavrel::Ui::Views::Controls {

// The suggestions of one keystroke: the tags kept, by their place in the statistics, each offered behind the
// text before the last comma. A row's text is made when it is asked for: a text ending in a comma keeps every
// tag of the library, a hundred thousand, of which the popup shows a dozen.
class TagSuggestions
{
public:
    [[nodiscard]] qsizetype size() const { return qsizetype(m_kept.size()); }
    [[nodiscard]] bool isEmpty() const { return m_kept.empty(); }
    [[nodiscard]] QString at(qsizetype row) const;
    [[nodiscard]] QStringList toStringList() const;

private:
    friend class TagSuggestionIndex;

    // The index's namespaced tags, shared with it.
    QStringList m_namespaced;
    QString m_lead;
    std::vector<int> m_kept;
};

// The tag statistics made ready for the search box's suggestions: every namespaced tag made once, and all of
// them case-folded into one text, so that a keystroke over a hundred thousand tags is one search through it and
// builds no string: the texts of the tags it keeps are made as they are shown. The text holds each namespace's
// tags side by side, so that a namespace the server excludes (a library's date_added and source tags are most of
// its statistics) is never searched. Made again when the statistics change; holding the list keeps it
// recognisable by its data.
class TagSuggestionIndex
{
public:
    TagSuggestionIndex() = default;
    explicit TagSuggestionIndex(QList<Shared::Models::Main::TagStats> tags);

    // True when the index was made from this very list (not a copy that changed since).
    [[nodiscard]] bool isFor(const QList<Shared::Models::Main::TagStats> &tags) const;

    // The namespaced tags that contain the fragment (any case), in the statistics' order, none of whose
    // namespace lower-cased is excluded; each behind `lead`.
    [[nodiscard]] TagSuggestions suggestions(const QString &fragment, const QString &lead,
                                             const QStringList &excludedNamespaces) const;

private:
    // The tags of one namespace (any case), as a run of slots in the folded text.
    struct Namespace
    {
        QString lowered;
        qsizetype firstSlot = 0;
        qsizetype endSlot = 0;
    };

    [[nodiscard]] std::vector<bool> excludedFrom(const QStringList &excludedNamespaces) const;
    [[nodiscard]] TagSuggestions keep(const std::vector<quint64> &kept, qsizetype count, const QString &lead) const;

    QList<Shared::Models::Main::TagStats> m_tags;
    QStringList m_namespaced;
    // Each tag's folded text in UTF-8, ending with a NUL so that no match runs from one tag into the next; slot
    // by slot, where a slot is a tag's place in this text.
    QByteArray m_folded;
    std::vector<qsizetype> m_starts;
    std::vector<int> m_tagAt;
    std::vector<Namespace> m_namespaces;
};

} // namespace Tavrel::Ui::Views::Controls

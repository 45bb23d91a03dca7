#include "Ui/Views/Controls/TagSuggestionIndex.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Tavrel::Ui::Views::Controls {

TagSuggestionIndex::TagSuggestionIndex(QList<Shared::Models::Main::TagStats> tags)
    : m_tags(std::move(tags))
{
    QHash<QString, int> namespaceIds;
    m_namespaced.reserve(m_tags.size());
    m_starts.reserve(size_t(m_tags.size()) + 1);
    m_namespaceOf.reserve(size_t(m_tags.size()));
    for (const Shared::Models::Main::TagStats &tag : std::as_const(m_tags)) {
        QString namespaced = tag.getNamespacedTag();
        m_starts.push_back(m_folded.size());
        m_folded += namespaced.toCaseFolded().toUtf8();
        m_folded += '\0';
        m_namespaced.append(std::move(namespaced));
        const QString lowered = tag._namespace.toLower();
        auto known = namespaceIds.constFind(lowered);
        if (known == namespaceIds.cend()) {
            known = namespaceIds.insert(lowered, int(m_namespaces.size()));
            m_namespaces.append(lowered);
        }
        m_namespaceOf.push_back(*known);
    }
    m_starts.push_back(m_folded.size());
}

bool TagSuggestionIndex::isFor(const QList<Shared::Models::Main::TagStats> &tags) const
{
    return tags.size() == m_tags.size() && tags.constData() == m_tags.constData();
}

QStringList TagSuggestionIndex::suggestions(const QString &fragment, const QString &lead,
                                            const QStringList &excludedNamespaces) const
{
    std::vector<bool> excluded(size_t(m_namespaces.size()));
    for (qsizetype i = 0; i < m_namespaces.size(); ++i)
        excluded[size_t(i)] = excludedNamespaces.contains(m_namespaces.at(i));

    QStringList kept;
    auto keep = [&](qsizetype tag) {
        if (excluded[size_t(m_namespaceOf[size_t(tag)])])
            return;
        kept.append(lead.isEmpty() ? m_namespaced.at(tag) : lead + m_namespaced.at(tag));
    };
    const QByteArray folded = fragment.toCaseFolded().toUtf8();
    if (folded.isEmpty()) {
        for (qsizetype tag = 0; tag < m_namespaced.size(); ++tag)
            keep(tag);
        return kept;
    }
    if (folded.contains('\0')) {
        for (qsizetype tag = 0; tag < m_namespaced.size(); ++tag) {
            if (m_namespaced.at(tag).contains(fragment, Qt::CaseInsensitive))
                keep(tag);
        }
        return kept;
    }
    // A search in UTF-8 finds what one in characters finds (no character's bytes start inside another's), and
    // the C library's byte search is the fastest at hand.
    const char *const text = m_folded.constData();
    qsizetype from = 0;
    while (from < m_folded.size()) {
        const void *found = memmem(text + from, size_t(m_folded.size() - from), folded.constData(), size_t(folded.size()));
        if (!found)
            break;
        const qsizetype hit = static_cast<const char *>(found) - text;
        // The tag holding the hit; the search goes on at the next tag, so each tag is kept once.
        const auto next = std::upper_bound(m_starts.cbegin(), m_starts.cend(), hit);
        const auto tag = qsizetype(next - m_starts.cbegin()) - 1;
        keep(tag);
        from = *next;
    }
    return kept;
}

} // namespace Tavrel::Ui::Views::Controls

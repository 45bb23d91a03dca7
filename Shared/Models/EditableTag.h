#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <utility>

namespace Tavrel::Shared::Models {

// One tag item of the archive editor. Three kinds share the record: a plain tag of the archive, the item that adds
// a tag (always the last of the editor's list, without text) and a tag a metadata plug-in proposed.
//
// Two tags are equal when their texts are (ordinally); the add item is equal to nothing, not even to itself, so
// looking for it or removing it by value never finds it.
class EditableTag
{
    Q_GADGET
    Q_PROPERTY(QString tag MEMBER tag)
    Q_PROPERTY(QString color MEMBER color)
    Q_PROPERTY(Tavrel::Shared::Models::EditableTag::Kind kind MEMBER kind)

public:
    enum class Kind {
        Plain,
        Add,
        Plugin,
    };
    Q_ENUM(Kind)

    // A namespace, a colon and a value, or a plain value.
    QString tag;
    // "#" and six hexadecimal digits; empty for the view's default colour.
    QString color;
    Kind kind = Kind::Plain;

    EditableTag() = default;
    EditableTag(QString text, Kind tagKind)
        : tag(std::move(text))
        , kind(tagKind)
    {
    }

    [[nodiscard]] static EditableTag plain(QString text) { return {std::move(text), Kind::Plain}; }
    [[nodiscard]] static EditableTag add() { return {{}, Kind::Add}; }
    [[nodiscard]] static EditableTag plugin(QString text) { return {std::move(text), Kind::Plugin}; }

    [[nodiscard]] bool isAdd() const { return kind == Kind::Add; }
    [[nodiscard]] bool isPlugin() const { return kind == Kind::Plugin; }
    [[nodiscard]] QString toString() const { return tag; }

    // The colour of a tag text: the namespace is looked for anywhere in it ("female:artist:x" is an artist's),
    // in lower case, the first rule that matches winning. Empty for none.
    [[nodiscard]] static QString colorOf(const QString &text);

    friend bool operator==(const EditableTag &a, const EditableTag &b)
    {
        return !a.isAdd() && !b.isAdd() && a.tag == b.tag;
    }
};

[[nodiscard]] inline size_t qHash(const EditableTag &tag, size_t seed = 0) noexcept
{
    return qHash(tag.tag, seed);
}

} // namespace Tavrel::Shared::Models

Q_DECLARE_METATYPE(Tavrel::Shared::Models::EditableTag)

#pragma once

#include <QHash>
#include <QString>

namespace Tavrel::Ui::Resources {

// The string tables: one per area ("Pages", "Dialogs", ...), embedded in the program as
// ":/Tavrel/Ui/Strings/en/<area>.resw", read on first use and kept for the whole run. Only the English tables
// are carried.
class ResourceLoader
{
public:
    // The table of the area; an area without a table gives an empty one. A table that cannot be read (two
    // entries of one name, broken XML) raises std::runtime_error and is not kept, so the next use tries again.
    [[nodiscard]] static const ResourceLoader &getForCurrentView(const QString &area);

    // The text of a key within the area ("LoadingPage/Retry/Content"); the key itself when the table lacks it.
    [[nodiscard]] QString getString(const QString &key) const;

    // A key of code: the area, a "/", then the key within it ("Pages/LoadingPage/Retry/Content"). A key without
    // a "/" or without anything after it gives the whole key; one the table lacks gives the key within the area.
    [[nodiscard]] static QString lookUp(const QString &key);
    // A key of markup: a "/", the area, a "/", the key ("/Pages/LoadingPage/Retry/Content"). A key without
    // both slashes gives the whole key; one the table lacks gives the key within the area.
    [[nodiscard]] static QString lookUpMarkup(const QString &key);

    // Reads a table from the resource or file at `path`; a path that cannot be opened gives an empty table.
    [[nodiscard]] static ResourceLoader load(const QString &path);

    // Where the tables are read from: the embedded ones unless a test points at a folder of its own. Forgets
    // the tables read so far.
    static void setTablesFolder(const QString &folder);

    [[nodiscard]] qsizetype size() const { return m_texts.size(); }
    [[nodiscard]] bool contains(const QString &key) const { return m_texts.contains(key); }
    [[nodiscard]] const QHash<QString, QString> &texts() const { return m_texts; }

    // How many tables were read since the start (each area once).
    [[nodiscard]] static int loadCount();

private:
    QHash<QString, QString> m_texts;
};

} // namespace Tavrel::Ui::Resources

#include "Ui/Resources/ResourceLoader.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QXmlStreamReader>

#include <map>
#include <stdexcept>

namespace Tavrel::Ui::Resources {

namespace {

QString embeddedTables()
{
    return QStringLiteral(":/Tavrel/Ui/Strings/en");
}

// The views ask from the UI thread, but a core service may format a text on a worker; a first look-up from two
// threads must not tear the cache. Entries are never removed while the program runs (only a test's
// setTablesFolder() empties it), so the references handed out stay valid.
struct Cache
{
    QMutex mutex;
    std::map<QString, ResourceLoader> tables;
    QString folder = embeddedTables();
    int loads = 0;
};

Cache &cache()
{
    static Cache shared;
    return shared;
}

[[noreturn]] void fail(const QString &path, const QString &why)
{
    throw std::runtime_error(QStringLiteral("The string table %1 cannot be read: %2").arg(path, why).toStdString());
}

} // namespace

ResourceLoader ResourceLoader::load(const QString &path)
{
    ResourceLoader table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    QXmlStreamReader xml(&file);
    // The entry being read: set at a "data" element, taken by its "value" child, dropped when the entry ends,
    // so a value elsewhere in the document (the headers, the schema) never lands under an entry's name.
    QString name;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"data") {
            name.clear();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"data") {
            name = xml.attributes().value(QLatin1StringView("name")).toString();
        } else if (xml.name() == u"value" && !name.isEmpty()) {
            const QString key = QString(name).replace(u'.', u'/');
            const QString text = xml.readElementText();
            if (table.m_texts.contains(key))
                fail(path, QStringLiteral("the entry \"%1\" appears twice").arg(name));
            table.m_texts.insert(key, text);
            name.clear();
        }
    }
    if (xml.hasError())
        fail(path, xml.errorString());
    return table;
}

void ResourceLoader::setTablesFolder(const QString &folder)
{
    Cache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    shared.folder = folder.isEmpty() ? embeddedTables() : folder;
    shared.tables.clear();
}

const ResourceLoader &ResourceLoader::getForCurrentView(const QString &area)
{
    Cache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    auto found = shared.tables.find(area);
    if (found != shared.tables.end())
        return found->second;
    // A table that fails to load throws before it is kept: the next look-up reads it again.
    ResourceLoader table = load(shared.folder + QLatin1Char('/') + area + QStringLiteral(".resw"));
    ++shared.loads;
    return shared.tables.emplace(area, std::move(table)).first->second;
}

QString ResourceLoader::getString(const QString &key) const
{
    return m_texts.value(key, key);
}

QString ResourceLoader::lookUp(const QString &key)
{
    // A malformed key is a slip in the code that asks; showing it beats ending the program over one label.
    const qsizetype slash = key.indexOf(u'/');
    if (slash <= 0 || slash == key.size() - 1)
        return key;
    return getForCurrentView(key.left(slash)).getString(key.mid(slash + 1));
}

QString ResourceLoader::lookUpMarkup(const QString &key)
{
    if (!key.startsWith(u'/'))
        return key;
    const qsizetype slash = key.indexOf(u'/', 1);
    if (slash <= 1 || slash == key.size() - 1)
        return key;
    return getForCurrentView(key.mid(1, slash - 1)).getString(key.mid(slash + 1));
}

int ResourceLoader::loadCount()
{
    Cache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    return shared.loads;
}

} // namespace Tavrel::Ui::Resources

#include "Ui/Resources/ResourceLoader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <map>
#include <stdexcept>

namespace Tavrel::Ui::Resources {

namespace {

std::map<QString, ResourceLoader> &cache()
{
    static std::map<QString, ResourceLoader> tables;
    return tables;
}

int g_loadCount = 0;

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
    QString name;
    while (!xml.atEnd()) {
        xml.readNext();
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

const ResourceLoader &ResourceLoader::getForCurrentView(const QString &area)
{
    auto &tables = cache();
    auto found = tables.find(area);
    if (found != tables.end())
        return found->second;
    ResourceLoader table = load(QStringLiteral(":/Tavrel/Ui/Strings/en/%1.resw").arg(area));
    ++g_loadCount;
    return tables.emplace(area, std::move(table)).first->second;
}

QString ResourceLoader::getString(const QString &key) const
{
    return m_texts.value(key, key);
}

QString ResourceLoader::lookUp(const QString &key)
{
    const qsizetype slash = key.indexOf(u'/');
    if (slash <= 0)
        return key;
    return getForCurrentView(key.left(slash)).getString(key.mid(slash + 1));
}

QString ResourceLoader::lookUpMarkup(const QString &key)
{
    if (!key.startsWith(u'/'))
        return key;
    const qsizetype slash = key.indexOf(u'/', 1);
    if (slash <= 1)
        return key;
    return getForCurrentView(key.mid(1, slash - 1)).getString(key.mid(slash + 1));
}

int ResourceLoader::loadCount()
{
    return g_loadCount;
}

} // namespace Tavrel::Ui::Resources

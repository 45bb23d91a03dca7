// The settings file as a hand edit may leave it: read at the store's start, then saved again with one change,
// which writes back what was read.

#include "Ui/Services/FilesService.h"
#include "Ui/Services/SettingsStorageService.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

using Tavrel::Ui::Services::FilesService;
using Tavrel::Ui::Services::SettingsStorageService;

namespace {

std::shared_ptr<FilesService> files()
{
    static const std::shared_ptr<FilesService> service = [] {
        const QString root = Tavrel::Fuzz::scratchFolder();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        return std::make_shared<FilesService>();
    }();
    return service;
}

void emptyFolder(const QString &path)
{
    QDir folder(path);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureApplication();
    const std::shared_ptr<FilesService> service = files();
    const QString roaming = service->roamingFolder();
    emptyFolder(roaming);
    {
        QFile file(roaming + QLatin1Char('/') + SettingsStorageService::roamedFileName());
        if (!file.open(QIODevice::WriteOnly) || file.write(Tavrel::Fuzz::bytes(data, size)) != qint64(size))
            return 0;
    }
    try {
        SettingsStorageService storage(service);
        (void)storage.roamedValue(QStringLiteral("Theme"));
        storage.storeObjectRoamed(QStringLiteral("FuzzKey"), QVariant(1));
    } catch (const std::exception &) {
        // A failed save raises to its caller by design; the read itself must not.
    }
    emptyFolder(roaming);
    return 0;
}

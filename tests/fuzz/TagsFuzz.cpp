// An archive's tags text as the program parses it: the rating, the clean tags, the groups by namespace (with
// their dates), and the last-read time beside it.

#include "Shared/Models/Main/Archive.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using Tavrel::Shared::Models::Main::Archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureApplication();
    Archive archive;
    if (size >= sizeof(qint64)) {
        std::memcpy(&archive.lastreadtime, data, sizeof(qint64));
        data += sizeof(qint64);
        size -= sizeof(qint64);
    }
    archive.tags = QString::fromUtf8(Tavrel::Fuzz::bytes(data, size));
    archive.updateTags();
    (void)archive.tagsClean();
    (void)archive.tagsGroups();
    (void)archive.tagsGroupList();
    (void)archive.lastReadTimeString();
    return 0;
}

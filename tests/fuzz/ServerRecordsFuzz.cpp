// The server's records as the program decodes every reply: the first byte picks the record, the rest is the
// body. The last choice is a failed reply's body, read as the error record a notification shows.

#include "Shared/ApiExtensions.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ArchiveImages.h"
#include "Shared/Models/Main/ArchiveSearch.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/CategoryId.h"
#include "Shared/Models/Main/DeleteArchiveResult.h"
#include "Shared/Models/Main/GenericApiResult.h"
#include "Shared/Models/Main/MinionJob.h"
#include "Shared/Models/Main/MinionStatus.h"
#include "Shared/Models/Main/Plugin.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/Main/ShinobuRescan.h"
#include "Shared/Models/Main/ShinobuStatus.h"
#include "Shared/Models/Main/TagStats.h"
#include "Shared/Models/Main/Tankoubon.h"
#include "Shared/Models/Main/TankoubonsItem.h"
#include "Shared/Models/Main/UsePluginResult.h"
#include "Shared/Models/UpdateChangelog.h"
#include "Shared/Models/VersionSupportedRange.h"
#include "tests/fuzz/FuzzSupport.h"

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <cstdint>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Models::Main;

namespace {

// Runs the body through the same decoding for any record type. The tag accessors exist on Archive
// alone, so the check on T is made at compile time and the other instantiations never see those
// calls.
template<typename T>
void decode(const QByteArray &body)
{
    const ApiExtensions::Decoded<T> decoded = ApiExtensions::decodeBody<T>(body);
    // What the views ask of a record that decoded.
    if constexpr (std::is_same_v<T, Archive>) {
        // There is no value when the body did not decode, and then nothing to ask.
        if (decoded.value) {
            (void)decoded.value->tagsClean();
            (void)decoded.value->tagsGroups();
        }
    }
}

// getError() gives a coroutine task, and waitFor() runs an event loop until it is done, so no work
// on this input is left over for the next one. That is why the application object has to exist
// first.
void readError(const QByteArray &body)
{
    Http::HttpResponse reply;
    reply.status = 500;
    reply.reason = QStringLiteral("Internal Server Error");
    reply.body = body;
    (void)QCoro::waitFor(ApiExtensions::getError(std::move(reply)));
}

using Decoder = void (*)(const QByteArray &);
// The position of an entry is part of what a saved input means. With 22 entries, a first byte of
// 25 picks index 3, ArchiveSearch, and 43 picks index 21, readError. Reordering sends old inputs
// to other records, and even an entry added at the end moves those whose first byte is 22 or more.
constexpr Decoder decoders[] = {
    &decode<Archive>,
    &decode<QList<Archive>>,
    &decode<ArchiveImages>,
    &decode<ArchiveSearch>,
    &decode<Category>,
    &decode<QList<Category>>,
    &decode<CategoryId>,
    &decode<DeleteArchiveResult>,
    &decode<MinionJob>,
    &decode<MinionStatus>,
    &decode<QList<Plugin>>,
    &decode<UsePluginResult>,
    &decode<QList<TagStats>>,
    &decode<ServerInfo>,
    &decode<ShinobuRescan>,
    &decode<ShinobuStatus>,
    &decode<TankoubonsItem>,
    &decode<Tankoubon>,
    &decode<Models::UpdateChangelog>,
    &decode<Models::VersionSupportedRange>,
    &decode<GenericApiResult>,
    &readError,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is nothing to choose by, and size - 1 below would wrap around.
    if (size == 0)
        return 0;
    Tavrel::Fuzz::ensureApplication();
    const Decoder decoder = decoders[data[0] % std::size(decoders)];
    decoder(Tavrel::Fuzz::bytes(data + 1, size - 1));
    return 0;
}

// The file name of a download's Content-Disposition header, and the name the program proposes from it.

#include "Shared/Http/HttpResponse.h"
#include "Shared/Models/DownloadPayload.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using Tavrel::Shared::Models::DownloadPayload;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureApplication();
    const QByteArray value = Tavrel::Fuzz::bytes(data, size);
    (void)DownloadPayload::fileNameFromContentDisposition(value);

    // The same bytes go into both headers whole and into the body up to 64 bytes: an input of 10
    // bytes fills it with all 10, one of 200 with the first 64. The two helpers below thus meet
    // malformed values in whichever part of the reply they consult.
    Tavrel::Shared::Http::HttpResponse reply;
    reply.status = 200;
    reply.headers.append({QByteArrayLiteral("Content-Disposition"), value});
    reply.headers.append({QByteArrayLiteral("Content-Type"), value});
    reply.body = value.left(64);
    (void)DownloadPayload::suggestedFileName(reply, QStringLiteral("archive"), QStringLiteral(".zip"));
    (void)DownloadPayload::typeOfContent(reply);
    return 0;
}

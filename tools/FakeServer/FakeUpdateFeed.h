#pragma once

#include "tools/FakeServer/FakeHttpServer.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

namespace Tavrel::Tools {

// The nightly update feed of the program's maker, on a loopback server of its own: "projects/tvr/linux/nightly/
// version" names the newest build, "projects/tvr/linux/nightly/Tavrel.<arch>.AppImage" is that build for
// "x86_64" and "aarch64" alike, and the same name with ".sha256.txt" its digest, in upper-case hexadecimal with a
// line break after it as a careless publisher writes it. Switches make the digest wrong, cut the program's
// download short or send it to another origin. What it answers may change while it runs.
class FakeUpdateFeed
{
public:
    struct Options
    {
        // The text of the version file, as it is sent.
        QByteArray version = QByteArrayLiteral("1.3.0.0\n");
        // The program file; build one with appImage().
        QByteArray program = appImage(QByteArrayLiteral("nightly build"));
        // The digest published is that of other bytes.
        bool wrongDigest = false;
        // The program's download ends after this many bytes of its body (the headers promise the whole); -1: never.
        qsizetype cutProgramAt = -1;
        // The program's path answers 302 with this address.
        QUrl redirectProgramTo;
    };

    FakeUpdateFeed();
    explicit FakeUpdateFeed(Options options);
    ~FakeUpdateFeed();
    FakeUpdateFeed(const FakeUpdateFeed &) = delete;
    FakeUpdateFeed &operator=(const FakeUpdateFeed &) = delete;

    bool start();
    // "http://127.0.0.1:<port>/": the feed's base address.
    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] FakeHttpServer &http() { return *m_http; }

    [[nodiscard]] Options options() const;
    void setOptions(const Options &options);

    // A file that starts as an AppImage of type 2 does (the ELF magic, then "AI" and 2 at byte 8), then `payload`.
    [[nodiscard]] static QByteArray appImage(const QByteArray &payload);
    // The lower-case hexadecimal SHA-256 of the bytes.
    [[nodiscard]] static QString digest(const QByteArray &bytes);

private:
    struct State;
    void applyFaults(const Options &options);

    std::shared_ptr<State> m_state;
    std::unique_ptr<FakeHttpServer> m_http;
};

} // namespace Tavrel::Tools

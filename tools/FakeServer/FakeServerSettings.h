#pragma once

#include <QString>
#include <QStringList>

namespace Tavrel::Tools {

// The switches of the fake server. They are read on every request, so a test may change them between two.
struct FakeServerSettings
{
    QString name = QStringLiteral("LANraragi");
    QString motd = QStringLiteral("Welcome to this Library running LANraragi!");
    QString version = QStringLiteral("0.9.81");
    QString versionName = QStringLiteral("Fake Shelf");
    QString versionDesc = QStringLiteral("A generated library on the loopback interface.");
    bool hasPassword = true;           // false: every endpoint is open, whatever the key
    bool noFunMode = false;            // every /api route needs the key, /api/info included
    bool debugMode = false;
    bool serverResizesImages = false;
    bool serverTracksProgress = true;  // false: progress updates are refused
    bool authenticatedProgress = false; // progress updates need the key
    int archivesPerPage = 100;
    QStringList excludedNamespaces{QStringLiteral("source"), QStringLiteral("date_added")};
    // A path the server is mounted under behind a reverse proxy ("/lrr"); routes and page addresses get it.
    QString urlPrefix;
    // Older servers wrapped a single tankoubon in {result, total, filtered}; 0.9.81 sends the bare record.
    bool wrappedTankoubonReply = false;
};

} // namespace Tavrel::Tools

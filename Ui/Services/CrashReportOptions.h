#pragma once

#include <QString>

namespace Tavrel::Ui::Services {

// What the crash-report client is started with, and what every report carries.
struct CrashReportOptions
{
    QString endpoint;     // the project's address at the service, with its public key
    QString release;      // the program's version
    QString environment;  // "nightly"
    QString distribution; // "appimage"
    QString databasePath; // the offline folder where reports wait until they are sent
    QString osName;       // the operating system's description
    QString deviceArch;   // X64, Arm64, ...
    int processorCount = 0;
};

} // namespace Tavrel::Ui::Services

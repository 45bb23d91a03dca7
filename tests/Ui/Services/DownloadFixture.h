#pragma once

#include "tests/Ui/Support/ConnectedLibraryFixture.h"

namespace Tavrel::Testing {

// A small library of four archives for the download flows.
class DownloadFixture : public ConnectedLibraryFixture
{
protected:
    static constexpr int libraryArchives = 4;

    void adjust(Tools::FakeLanraragiServer::Options &options) override
    {
        options.library.seed = 17;
        options.library.archives = libraryArchives;
    }
};

} // namespace Tavrel::Testing

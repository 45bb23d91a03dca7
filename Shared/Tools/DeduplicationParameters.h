#pragma once

#include <chrono>

namespace Tavrel::Shared::Tools {

// How the duplicate finder compares, as the finder's page sets it; the defaults are the page's.
struct DeduplicationParameters
{
    // How many pairs a run collects at most.
    int maxItems = 30;
    // How far two pixels may differ and still count as equal.
    int pixelThreshold = 20;
    // Between two thumbnail requests, to spare the server.
    std::chrono::milliseconds delay{8};
    // The share of pixels that may differ in a pair (0.1 is a tenth).
    double percentDifference = 0.1;
    // The edge, in pixels, that thumbnails are scaled to before they are compared.
    int thumbnailSize = 25;

    friend bool operator==(const DeduplicationParameters &, const DeduplicationParameters &) = default;
};

} // namespace Tavrel::Shared::Tools

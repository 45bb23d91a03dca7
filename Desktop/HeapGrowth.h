#pragma once

#include <cstddef>

namespace Tavrel::Ui::Desktop {

// How far the C library's allocator grows a heap at a time. glibc gives each busy thread an arena of its own and
// makes its memory usable as it grows, a page or so per call: the pooled decode of the library's cache files made
// some 2800 such calls in the first 400 ms, each holding the process's memory map while the GL driver, the QML
// engine's thread and the render thread waited for it. A new arena's heap is now made usable 4 MiB at once (and
// the main heap grows by as much beyond each request). Pages not written to take no memory, and a heap still
// gives back what lies beyond that pad. Once a pad is set glibc no longer raises the size from which a block is
// mapped on its own: that stays at its default, 128 KiB.
class HeapGrowth
{
public:
    static constexpr std::size_t pad = std::size_t(4) << 20;

    // First in main, before any thread allocates: the arenas made before it keep the default.
    static void set();
};

} // namespace Tavrel::Ui::Desktop

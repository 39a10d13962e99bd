#pragma once
// Large arrays the finish fills at once, asked to be given 2 MiB pages.
// Every 4 KiB page new to the process costs a fault of the system's on its
// first write; on the virtual machines measured a fault costs as much as
// reading several KB of a file, and the numbers of a large drawing fill
// thousands of pages. The system gives large pages to such memory unasked
// only when it has some free at that moment; asked, it makes room.

#include <cstddef>

namespace drawing {

// Asks for large pages under the whole 2 MiB pages within `bytes` from
// `start` that nothing has written yet. Only advice: where the system has
// none to give, or for memory already written, nothing changes. A large
// page is taken whole at its first write, so only pages lying entirely
// within the range are asked for, and the caller names only what it will
// write: the process then holds no more memory than it would in small
// pages.
void adviseLargePages(void* start, std::size_t bytes);

}  // namespace drawing

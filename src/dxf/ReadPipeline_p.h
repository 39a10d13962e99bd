#pragma once
// Private to the reader: reading on a second thread while the caller's
// thread hands what was read to the sink, so that parsing the file and
// building the model run on both cores at once. The reading thread records
// the sink calls in chunks; a bounded queue of chunks keeps the memory in
// flight small whatever the file's size.

#include "DxfReader.h"

#include <functional>

namespace dxf {

// Runs `read` (which reads into the sink it is given) on a thread of its
// own, and replays its calls into `sink` on this thread, in order. Returns
// what `read` returned. `read` must not touch `sink` itself.
ReadResult pipelined(drawing::Sink& sink, const std::function<ReadResult(drawing::Sink&)>& read);

}  // namespace dxf

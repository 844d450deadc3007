// The browser's work off the frame: no threads, so the end of each frame.
#include "platform/worker.h"

namespace platform {

bool WorkersHaveThreads() { return false; }

std::unique_ptr<Worker> StartWorker(Worker::Job job) { return StartFrameEndWorker(std::move(job)); }

}  // namespace platform

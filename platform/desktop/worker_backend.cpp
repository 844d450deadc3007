// The desktop's work off the frame: threads.
#include "platform/worker.h"

namespace platform {

bool WorkersHaveThreads() { return true; }

std::unique_ptr<Worker> StartWorker(Worker::Job job) { return StartThreadWorker(std::move(job)); }

}  // namespace platform

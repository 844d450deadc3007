// The browser's side of the analytics delivery. There are no threads here: the page posts each
// batch with fetch (keepalive, so a batch under way survives the page's end) to its own origin's
// /events, whose server forwards it to the endpoint, and calls back with the answer; timers of
// the browser's event loop stand in for the desktop's waits, and all of it runs between frames.
// When the page is hidden, what is still unsent goes at once in one navigator.sendBeacon; a
// beacon has no answer, so those records stay unacknowledged and go again with the next batch
// (the store drops the copies by id).
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/analytics_delivery.h"
#include "platform/save_folder.h"

namespace platform {

namespace {

// The page's one delivery, for the page's callbacks.
AnalyticsDelivery* gDelivery = nullptr;

// Hands a body to the page (web/pre.js): 1 when it went (a fetch under way, or a beacon queued).
// clang-format off
EM_JS(int, blaze_page_post, (const char* body, int length, int beacon), {
  if (!Module.blazePostEvents) return 0;
  return Module.blazePostEvents(UTF8ToString(body, length), !!beacon) ? 1 : 0;
});
// clang-format on

void PumpNow(void*) {
  if (gDelivery) gDelivery->Pump();
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void blaze_events_answered(int status) {
  if (gDelivery) gDelivery->Answered(status);
}

extern "C" EMSCRIPTEN_KEEPALIVE void blaze_events_hidden() {
  if (gDelivery) gDelivery->Beacon();
}

AnalyticsDelivery::AnalyticsDelivery(DeliverySettings settings, DeliveryFiles files)
    : settings_(std::move(settings)), files_(std::move(files)), jitter_(std::random_device{}()) {
  ReadCursor();
  gDelivery = this;
  waiting_ = true;
  emscripten_set_timeout(PumpNow, 0, nullptr);  // what an earlier visit left goes first
}

AnalyticsDelivery::~AnalyticsDelivery() {
  if (gDelivery == this) gDelivery = nullptr;
}

void AnalyticsDelivery::Notify() {
  if (posting_ || waiting_) return;  // the answer or the timer looks again
  waiting_ = true;
  emscripten_set_timeout(PumpNow, 0, nullptr);
}

void AnalyticsDelivery::Finish() {}

bool AnalyticsDelivery::WaitUntilSent(double) { return false; }

void AnalyticsDelivery::Pump() {
  waiting_ = false;
  if (posting_) return;
  Collect(inFlight_);
  if (inFlight_.count == 0) return;
  if (inFlight_.count < settings_.batchEvents) {
    const double wait = settings_.batchSeconds - double(NowMs() - inFlight_.oldestMs) / 1000.0;
    if (wait > 0) {
      waiting_ = true;
      emscripten_set_timeout(PumpNow, std::min(wait, settings_.batchSeconds) * 1000.0, nullptr);
      return;
    }
  }
  posting_ = blaze_page_post(inFlight_.body.data(), int(inFlight_.body.size()), 0) != 0;
}

void AnalyticsDelivery::Answered(int status) {
  posting_ = false;
  if (status >= 200 && status < 300) {
    StoreCursor(inFlight_.last);
    PersistSaveFolder(files_.folder);
    ++batchesSent_;
    eventsSent_ += inFlight_.count;
    backoff_ = 0;
    outageTold_ = false;
    Notify();
    return;
  }
  if (Retryable(status)) {
    ++retries_;
    if (!outageTold_) {
      std::fprintf(stderr, "blazerun: analytics: /events %s; events stay in the log and are sent later\n",
                   status ? ("answered HTTP " + std::to_string(status)).c_str() : "did not answer");
      outageTold_ = true;
    }
    waiting_ = true;
    emscripten_set_timeout(PumpNow, NextBackoff() * 1000.0, nullptr);
    return;
  }
  SetAside(inFlight_, status);
  StoreCursor(inFlight_.last);
  PersistSaveFolder(files_.folder);
  Notify();
}

void AnalyticsDelivery::Beacon() {
  Batch batch;
  Collect(batch);
  if (batch.count > 0) blaze_page_post(batch.body.data(), int(batch.body.size()), 1);
}

}  // namespace platform

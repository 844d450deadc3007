// The browser's sound device: emscripten's OpenAL over Web Audio, one streaming source fed from
// a fixed ring of buffers, opened after the page's first touch or click (the page resumes the
// audio context on it, too).
#include <emscripten.h>
#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <memory>

#include "platform/audio_device.h"

namespace platform {

namespace {

// Mono 32-bit float samples (the AL_EXT_float32 format, which emscripten's OpenAL takes).
constexpr ALenum kMonoFloat32 = 0x10010;
constexpr int kBuffers = 16;  // a sound beyond these, still queued, is dropped: it would play late

class OpenAlAudioDevice : public AudioDevice {
 public:
  OpenAlAudioDevice(ALCdevice* device, ALCcontext* context, int sampleRate)
      : device_(device), context_(context), rate_(sampleRate) {
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_.data());
    for (ALuint b : buffers_) free_[freeCount_++] = b;
  }
  ~OpenAlAudioDevice() override {
    alSourceStop(source_);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  void Queue(const float* samples, int frames) override {
    Reclaim();
    if (frames <= 0 || freeCount_ == 0) return;
    const ALuint b = free_[--freeCount_];
    alBufferData(b, kMonoFloat32, samples, ALsizei(frames * sizeof(float)), rate_);
    alSourceQueueBuffers(source_, 1, &b);
    framesOf_[Index(b)] = frames;
    queued_ += frames;
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);
  }

  std::int64_t QueuedFrames() const override {
    const_cast<OpenAlAudioDevice*>(this)->Reclaim();
    return queued_;
  }
  const std::string& driverName() const override { return name_; }

 private:
  int Index(ALuint b) const {
    for (int i = 0; i < kBuffers; ++i)
      if (buffers_[i] == b) return i;
    return 0;
  }
  // Takes played buffers back into the free ring.
  void Reclaim() {
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    while (done-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source_, 1, &b);
      queued_ -= framesOf_[Index(b)];
      free_[freeCount_++] = b;
    }
  }

  ALCdevice* device_;
  ALCcontext* context_;
  int rate_;
  ALuint source_ = 0;
  std::array<ALuint, kBuffers> buffers_{};
  std::array<ALuint, kBuffers> free_{};
  std::array<int, kBuffers> framesOf_{};
  int freeCount_ = 0;
  std::int64_t queued_ = 0;
  std::string name_ = "openal-webaudio";
};

// Opens the browser's audio (its context costs a large part of a start) once the page has had a
// touch or click, which the browser asks for before it plays anything; until then what is
// handed over is dropped, as it would not be heard.
class DeferredAudioDevice : public AudioDevice {
 public:
  explicit DeferredAudioDevice(int sampleRate) : rate_(sampleRate) {}

  void Queue(const float* samples, int frames) override {
    if (Open()) open_->Queue(samples, frames);
  }
  std::int64_t QueuedFrames() const override { return open_ ? open_->QueuedFrames() : 0; }
  const std::string& driverName() const override { return name_; }

 private:
  bool Open() {
    if (open_ || failed_) return !failed_;
    if (!EM_ASM_INT({ return Module.blazeAudioWanted ? 1 : 0; })) return false;
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
      if (context) alcDestroyContext(context);
      if (device) alcCloseDevice(device);
      failed_ = true;  // silent from here on, as a page without Web Audio
      return false;
    }
    open_ = std::make_unique<OpenAlAudioDevice>(device, context, rate_);
    return true;
  }

  int rate_;
  bool failed_ = false;
  std::unique_ptr<OpenAlAudioDevice> open_;
  std::string name_ = "openal-webaudio";
};

}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, int) {
  return std::make_unique<DeferredAudioDevice>(sampleRate);
}

}  // namespace platform

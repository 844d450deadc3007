// The browser's sound device: emscripten's OpenAL over Web Audio, one streaming source fed from
// a fixed ring of buffers. The page resumes the audio context on the first touch or click.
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

}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, int) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return nullptr;
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::make_unique<OpenAlAudioDevice>(device, context, sampleRate);
}

}  // namespace platform

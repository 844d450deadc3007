// The browser's sound device: emscripten's OpenAL over Web Audio, one streaming source fed from
// a fixed ring of buffers, opened after the page's first touch or click (the page resumes the
// audio context on it, too). The page has no audio thread for the game, so the mixer renders on
// the game's thread ahead of playback: every frame tops the queue up to a lead of about 100 ms,
// and a frame that comes late by less than that finds the sound still playing.
#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>

#include <array>
#include <memory>

#include "platform/audio_device.h"

namespace platform {

namespace {

// Mono 32-bit float samples (the AL_EXT_float32 format, which emscripten's OpenAL takes).
constexpr ALenum kMonoFloat32 = 0x10010;
constexpr int kBufferFrames = 512;
constexpr int kBuffers = 16;       // 170 ms at most in the ring
constexpr int kLeadFrames = 4800;  // kept queued ahead of playback: 100 ms

class OpenAlAudioDevice : public AudioDevice {
 public:
  OpenAlAudioDevice(ALCdevice* device, ALCcontext* context, int sampleRate, AudioRenderer& renderer)
      : device_(device), context_(context), rate_(sampleRate), renderer_(&renderer) {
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

  void Pump(int frames) override {
    Reclaim();
    stalled_ = playedSince_ || queued_ < kLeadFrames ? 0 : stalled_ + frames;
    playedSince_ = false;
    if (stalled_ > rate_ / 4) {
      // Nothing has played for a while (audio held until a touch): the sound moves on unheard,
      // as a silent mixer's would, and nothing piles up for later.
      renderer_->Skip(frames);
      return;
    }
    bool queuedAny = false;
    while (queued_ < kLeadFrames && freeCount_ > 0) {
      renderer_->Render(block_.data(), kBufferFrames);
      const ALuint b = free_[--freeCount_];
      alBufferData(b, kMonoFloat32, block_.data(), ALsizei(kBufferFrames * sizeof(float)), rate_);
      alSourceQueueBuffers(source_, 1, &b);
      queued_ += kBufferFrames;
      rendered_ += kBufferFrames;
      queuedAny = true;
    }
    if (!queuedAny) return;
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);  // starting, or after the page held audio
  }

  std::int64_t FramesRendered() const override { return rendered_; }
  std::int64_t FramesAhead() const override {
    const_cast<OpenAlAudioDevice*>(this)->Reclaim();
    return queued_;
  }
  const std::string& driverName() const override { return name_; }

 private:
  // Takes played buffers back into the free ring.
  void Reclaim() {
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    while (done-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source_, 1, &b);
      queued_ -= kBufferFrames;
      free_[freeCount_++] = b;
      playedSince_ = true;
    }
  }

  ALCdevice* device_;
  ALCcontext* context_;
  int rate_;
  AudioRenderer* renderer_;
  ALuint source_ = 0;
  std::array<ALuint, kBuffers> buffers_{};
  std::array<ALuint, kBuffers> free_{};
  std::array<float, kBufferFrames> block_{};
  int freeCount_ = 0;
  std::int64_t queued_ = 0;
  std::int64_t rendered_ = 0;
  bool playedSince_ = false;  // a buffer finished playing since the last Pump
  std::int64_t stalled_ = 0;  // frames' worth of samples pumped with nothing played
  std::string name_ = "openal-webaudio";
};

// Opens the browser's audio (its context costs a large part of a start) once the page has had a
// touch or click, which the browser asks for before it plays anything; until then the sound moves
// on unheard, as a silent mixer's would.
class DeferredAudioDevice : public AudioDevice {
 public:
  DeferredAudioDevice(int sampleRate, AudioRenderer& renderer) : rate_(sampleRate), renderer_(&renderer) {}

  void Pump(int frames) override {
    if (Open()) {
      open_->Pump(frames);
      return;
    }
    renderer_->Skip(frames);
    skipped_ += frames;
  }
  std::int64_t FramesRendered() const override { return skipped_ + (open_ ? open_->FramesRendered() : 0); }
  std::int64_t FramesAhead() const override { return open_ ? open_->FramesAhead() : 0; }
  const std::string& driverName() const override { return name_; }

 private:
  bool Open() {
    if (open_ || failed_) return !failed_;
    // clang-format off
    if (!EM_ASM_INT({ return Module.blazeAudioWanted ? 1 : 0; })) return false;
    // clang-format on
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
      if (context) alcDestroyContext(context);
      if (device) alcCloseDevice(device);
      failed_ = true;  // silent from here on, as a page without Web Audio
      return false;
    }
    open_ = std::make_unique<OpenAlAudioDevice>(device, context, rate_, *renderer_);
    return true;
  }

  int rate_;
  AudioRenderer* renderer_;
  bool failed_ = false;
  std::int64_t skipped_ = 0;
  std::unique_ptr<OpenAlAudioDevice> open_;
  std::string name_ = "openal-webaudio";
};

}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, int, AudioRenderer& renderer) {
  return std::make_unique<DeferredAudioDevice>(sampleRate, renderer);
}

}  // namespace platform

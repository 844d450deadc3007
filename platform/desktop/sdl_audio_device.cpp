// The desktop's sound device: SDL2's audio callback, which renders each buffer on SDL's audio
// thread as the device needs it. The game's frames only send the mixer what changed, so a late
// frame delays a new sound, never the sound already playing.
#include <SDL.h>

#include <atomic>

#include "platform/audio_device.h"

namespace platform {

namespace {

class SdlAudioDevice : public AudioDevice {
 public:
  explicit SdlAudioDevice(AudioRenderer& renderer) : renderer_(&renderer) {}
  ~SdlAudioDevice() override {
    if (id_ == 0) return;
    // Closing waits for a callback under way and stops the thread before the mixer goes.
    SDL_PauseAudioDevice(id_, 1);
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool Open(int sampleRate, int bufferFrames) {
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = Uint16(bufferFrames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's format
    if (id_ == 0) return false;
    const char* name = SDL_GetCurrentAudioDriver();
    driver_ = name ? name : "";
    SDL_PauseAudioDevice(id_, 0);
    return true;
  }
  std::int64_t FramesRendered() const override { return rendered_.load(std::memory_order_relaxed); }
  // The callback renders a buffer only when the device asks for it.
  std::int64_t FramesAhead() const override { return 0; }
  const std::string& driverName() const override { return driver_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes) {
    auto& d = *static_cast<SdlAudioDevice*>(self);
    const int frames = bytes / int(sizeof(float));
    d.renderer_->Render(reinterpret_cast<float*>(stream), frames);
    d.rendered_.fetch_add(frames, std::memory_order_relaxed);
  }

  AudioRenderer* renderer_;
  SDL_AudioDeviceID id_ = 0;
  std::string driver_;
  std::atomic<std::int64_t> rendered_{0};
};

}  // namespace

// With no sound card the default driver may initialise and still open nothing: then the "dummy"
// driver is tried, and if that fails too there is no device.
std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, int bufferFrames, AudioRenderer& renderer) {
  auto tryOpen = [&]() -> std::unique_ptr<AudioDevice> {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto device = std::make_unique<SdlAudioDevice>(renderer);
    if (device->Open(sampleRate, bufferFrames)) return device;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  };
  if (auto device = tryOpen()) return device;
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  auto device = tryOpen();
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // the next world picks its driver afresh
  return device;
}

}  // namespace platform

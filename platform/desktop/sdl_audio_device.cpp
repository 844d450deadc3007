// The desktop's sound device: SDL2's queued audio.
#include <SDL.h>

#include "platform/audio_device.h"

namespace platform {

namespace {

class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice(SDL_AudioDeviceID id, std::string driver) : id_(id), driver_(std::move(driver)) {
    SDL_PauseAudioDevice(id_, 0);
  }
  ~SdlAudioDevice() override {
    // Silence and drop what is queued first: some drivers play a full queue out before closing.
    SDL_PauseAudioDevice(id_, 1);
    SDL_ClearQueuedAudio(id_);
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  void Queue(const float* samples, int frames) override {
    SDL_QueueAudio(id_, samples, Uint32(frames) * sizeof(float));
  }
  std::int64_t QueuedFrames() const override { return std::int64_t(SDL_GetQueuedAudioSize(id_) / sizeof(float)); }
  const std::string& driverName() const override { return driver_; }

 private:
  SDL_AudioDeviceID id_;
  std::string driver_;
};

}  // namespace

// With no sound card the default driver may initialise and still open nothing: then the "dummy"
// driver is tried, and if that fails too there is no device.
std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, int bufferFrames) {
  auto open = [&]() -> SDL_AudioDeviceID {
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = Uint16(bufferFrames);
    SDL_AudioSpec have{};
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's format
  };
  SDL_AudioDeviceID id = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    id = open();
    if (id == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (id == 0) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      id = open();
      if (id == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // the next world picks its driver afresh
  }
  if (id == 0) return nullptr;
  const char* name = SDL_GetCurrentAudioDriver();
  return std::make_unique<SdlAudioDevice>(id, name ? name : "");
}

}  // namespace platform

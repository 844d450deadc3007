// The sound output device under the mixer: the desktop's SDL2 audio, or the browser's OpenAL over
// Web Audio. Headless runs open none: the silent mixer keeps time alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Hands mono float samples at the device's rate to the device, to play after what is queued.
  virtual void Queue(const float* samples, int frames) = 0;
  // Samples handed over and not yet played.
  virtual std::int64_t QueuedFrames() const = 0;
  // The driver's name, for messages.
  virtual const std::string& driverName() const = 0;
};

// Opens the target's device for mono float output at `sampleRate`, taking `bufferFrames` at a
// time; nullptr when there is no device (the caller goes on silent).
std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, int bufferFrames);

}  // namespace platform

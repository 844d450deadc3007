// The sound output device under the mixer: the desktop's SDL2 audio, or the browser's OpenAL over
// Web Audio. Headless runs open none: the silent mixer keeps time alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// What the device asks for its samples. The desktop calls it on its audio thread whenever it
// needs the next buffer; the browser, on the game's thread, to keep a lead of mixed sound queued.
class AudioRenderer {
 public:
  // Writes `frames` mono float samples at the device's rate into `out`.
  virtual void Render(float* out, int frames) = 0;
  // Moves the sound on by `frames` unheard: a device that cannot play (the browser before its
  // first touch) keeps the mixer in time this way.
  virtual void Skip(int frames) = 0;

 protected:
  ~AudioRenderer() = default;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Once a frame of `frames` samples, on the game's thread: a device without a thread of its own
  // tops up its lead.
  virtual void Pump(int frames) { (void)frames; }
  // Samples rendered since the device opened.
  virtual std::int64_t FramesRendered() const = 0;
  // Samples rendered and not yet played: what carries the sound through a late frame.
  virtual std::int64_t FramesAhead() const = 0;
  // The driver's name, for messages.
  virtual const std::string& driverName() const = 0;
};

// Opens the target's device for mono float output at `sampleRate`, `bufferFrames` at a time,
// rendering through `renderer` (which must outlive the device); nullptr when there is no device
// (the caller goes on silent).
std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, int bufferFrames, AudioRenderer& renderer);

}  // namespace platform

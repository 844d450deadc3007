// What the app asks of the target it runs on, where the desktop and the browser answer
// differently. Each target links its own answers.
#pragma once

namespace platform {

// True where a window can be opened: the desktop with a display server (DISPLAY or
// WAYLAND_DISPLAY set); the browser always (its canvas).
bool HasDisplay();

// True where analytics events leave through the page's own server (the browser): the page
// posts to its origin's "/events", which the server forwards, and the build's endpoint is the
// server's to use, not the game's.
bool EventsGoThroughPage();

}  // namespace platform

// TextManager: a component without behaviour or fields, kept for the scene's text objects.
#pragma once

#include "platform/scene.h"

class TextManager : public platform::Component {};

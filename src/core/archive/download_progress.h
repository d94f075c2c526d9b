#pragma once
// The private progress windows of the cycle downloads: title Text 4, the information icon and a
// minimum width of 6000 twips; each phase brings its own message and number of steps. A window
// closes when its owner lets it go, so every way out of a download closes the window then open.

#include <memory>

#include "core/common/prompts.h"

std::unique_ptr<Progress_Window> Open_Download_Progress(double message_text, int steps);

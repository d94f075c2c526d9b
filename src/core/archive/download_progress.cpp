/*
 * Opens a download progress window with title Text 4, the information icon and the minimum width,
 * plus the given message and steps.
 */
#include "core/archive/download_progress.h"

#include "core/common/texts.h"

namespace {

constexpr int kMin_Width_Twips = 6000;

}  // namespace

std::unique_ptr<Progress_Window> Open_Download_Progress(double message_text, int steps) {
    return Active_Prompts().Open_Progress(Get_Text(4), Get_Text(message_text), steps, Icon_Information,
                                          kMin_Width_Twips);
}

#pragma once
// The text of the status-bar panel that carries the sterilizer link lamp. The panel sterilizer
// download writes there which block it reads again; the text stays after the download. The main
// window installs the sink that puts the text into its panel.

#include <QString>
#include <functional>

using Status_Text_Sink = std::function<void(const QString&)>;

void Set_Sterilizer_Link_Status_Sink(Status_Text_Sink sink);

// Writes the text through the sink and keeps it.
void Show_Sterilizer_Link_Status(const QString& text);

// The text written last ("" before any).
QString Sterilizer_Link_Status();

// No sink, no text.
void Reset_Download_Status();

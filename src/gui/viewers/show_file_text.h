#pragma once
// What the work-order file viewer shows, without its window: the share read so far and which cycle
// viewer a file name opens. The text itself is the file's lines (File_Line_Cursors) and the finds
// are those of every shown text (core/viewers/shown_lines.h).

#include <QString>
#include <optional>

// Lines counted between two settings of the progress bar.
inline constexpr int kShow_File_Block_Lines = 500;

// The share of the file read, in whole percent (half to the even neighbour); nothing when it cannot
// be shown on a bar of 0 to 100 (an empty file, or more counted than the file's length).
std::optional<int> Read_Percent(qint64 characters, qint64 file_length);

// The cycle viewer for a file name: "Graph" when it ends in "VRK" or "QD", "Washing_Graph" when it
// ends in "LAV", in capitals as the system writes them; "" for any other ending.
QString Cycle_Viewer_For(const QString& filename);

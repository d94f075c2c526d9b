#pragma once
// Text clean-ups shared by the archive readers, the controller links and the windows.

#include <QString>

// Every "," becomes "." (numbers read back from archive files).
QString Comma_To_Dot(const QString& text);

// Drops every blank and NUL character (texts read from controllers).
QString Strip_Blanks(const QString& text);

// Drops every "&" accelerator mark (a caption used as a heading or filter name).
QString Strip_Ampersands(const QString& text);

// Leading and trailing spaces removed (spaces only, as the settings fields are trimmed).
QString Trim_Blanks(const QString& text);

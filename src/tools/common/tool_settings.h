#pragma once
// The installation a tool runs for: its settings read as the program reads them, and the language
// its texts follow. The tools' own errors are English, as nothing names a language before them.

#include <QString>
#include <cstdint>
#include <optional>

// Reads QUENVAR.INI of `app_dir` into the settings (App_Dir becomes that folder). The messages of
// a file that does not load are English until the file names its language; without a [Language]
// section the language stays what it was, as in the program. The lines the program's settings load
// names are printed on standard error, on one line after the tool's name (the serial device is not
// examined: no tool opens the PCD line), with those of INSTALLATION.INI. False with a one-line English `error` (holding the
// program's own message of why) when the folder holds no QUENVAR.INI or it does not load.
bool Load_Tool_Settings(const QString& app_dir, QString& error);

// A --language value: 0 to 4. Nothing, with an English `error`, for anything else.
std::optional<uint8_t> Tool_Language(const QString& value, QString& error);

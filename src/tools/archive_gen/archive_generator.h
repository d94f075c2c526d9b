#pragma once
// A generated archive for tests, demos and benchmarks: the settings of a small plant (QUENVAR.INI
// naming its machines) and cycle files of every kind written by the download writers with the real
// scrambler. Cycles last 30 to 90 minutes at one sample a second; some work orders hold two
// cycles; files are spread over the archive folder and nested sub-folders. The same seed gives
// the same archive.

#include <QString>
#include <cstdint>

struct Archive_Generator_Options {
    QString App_Dir;       // receives QUENVAR.INI and the folder archive/
    int64_t Files = 100;
    uint32_t Seed = 20261214;
    int Sub_Folders = 6;   // besides the archive folder itself; every third one nested
    int Min_Minutes = 30;
    int Max_Minutes = 90;
};

struct Generated_Archive {
    QString Archive_Dir;
    int64_t Sterilizer_Files = 0;  // ".VRK" and ".QD"
    int64_t Washer_Files = 0;      // ".LAV"
    int64_t Bytes = 0;
};

// false with `error` set when a file cannot be written or the settings do not load.
bool Generate_Archive(const Archive_Generator_Options& options, Generated_Archive& archive, QString& error);

#pragma once
// A generated archive for tests, demos and benchmarks: the settings of a small plant (QUENVAR.INI
// naming its machines) and cycle files of every kind written by the download writers with the real
// scrambler. Cycles last 30 to 90 minutes at one sample a second; some work orders hold two
// cycles; files are spread over the archive folder and nested sub-folders. The same seed gives
// the same archive. A sterilizer's cycle runs the simulated sterilizers' course in saturated steam,
// its plateau at its program's sterilizing temperature, and a failed one loses its steam
// on the plateau as theirs do.
//
// For a demo plant the generator fills an installation's own archive instead: the machines its
// settings name get the cycles of a few days before a given time, under their own factory numbers,
// one cycle a file, with codes that the plant's work orders never take.
//
// Every generated cycle names "GENERATED" and a surname as its operator, so that the viewers, the
// printouts and an operator search of the statistics tell it from a real cycle. The generator
// refuses, unless forced, a folder that holds settings or cycle files (they would be overwritten or
// mixed with generated ones) and, for a plant, an archive that already holds work-order or cycle files.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <cstdint>
#include <functional>

struct Generated_Archive {
    QString Archive_Dir;
    int64_t Sterilizer_Files = 0;  // ".VRK" and ".QD"
    int64_t Washer_Files = 0;      // ".LAV"
    int64_t Bytes = 0;
    QMap<QString, int64_t> Machine_Cycles;  // cycles written by machine name
};

struct Archive_Generator_Options {
    QString App_Dir;       // receives QUENVAR.INI and the folder archive/
    int64_t Files = 100;
    uint32_t Seed = 20261214;
    int Sub_Folders = 6;   // besides the archive folder itself; every third one nested
    int Min_Minutes = 30;
    int Max_Minutes = 90;
    // The installation's own settings and archive: each linked machine works through each of the
    // `Days` days before `Until` (Files and Sub_Folders are not used).
    bool Plant = false;
    int Days = 3;
    QDateTime Until;
    bool Force = false;  // write over settings and beside cycle files that are there
    // Called after each file written, with what is written so far (a tool shows its progress).
    std::function<void(const Generated_Archive&)> File_Written;
};

// false with `error` set when a file cannot be written, the settings do not load, or the folder is
// refused.
bool Generate_Archive(const Archive_Generator_Options& options, Generated_Archive& archive, QString& error);

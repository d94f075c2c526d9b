// A cycle file as the statistics analyse it: the same bytes as a sterilizer file and as a washer
// file, with criteria that every cycle meets.
#include "core/stats/sterilization_analysis.h"
#include "core/stats/washing_analysis.h"
#include "fuzz_file_target.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (Statistics_Family family : {Statistics_Family::Sterilizers, Statistics_Family::Washers}) {
        const bool sterilizers = family == Statistics_Family::Sterilizers;
        const QString name = sterilizers ? QStringLiteral("AB12.VRK") : QStringLiteral("W01.LAV");
        QString folder;
        if (Fuzz_Input_File(name, data, size, folder).isEmpty()) return 0;
        Statistics_Criteria criteria;
        Statistics_Tables tables;
        QList<Job_Row> jobs;
        Statistics_Sink sink;
        Analysis_Context context(family, criteria, tables, jobs, sink);
        if (sterilizers)
            Analyze_Sterilization_File(name, folder, context);
        else
            Analyze_Washing_File(name, folder, context);
    }
    return 0;
}

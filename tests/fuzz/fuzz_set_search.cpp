// A ".VRK" file as the instrument-set search matches it, for a code that is in the seeds and one
// that is in none.
#include "core/stats/archive_search.h"
#include "fuzz_file_target.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString folder;
    const QString path = Fuzz_Input_File(QStringLiteral("AB12.VRK"), data, size, folder);
    if (path.isEmpty()) return 0;
    for (const char* code : {"SET-0042", "01"}) File_Holds_Set_Code(path, QByteArray(code));
    return 0;
}

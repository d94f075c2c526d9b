// The plain-build driver of a fuzz target: runs it once over every file named (folders: every file
// inside), optionally with the address space capped, so that ctest replays the seed corpus and
// the reproducers of past faults on every build.
//
//   fuzz_<target> [--memory-limit-mb N] <file or folder>...

#include <sys/resource.h>

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"

namespace {

// Address space in use now, so that the cap counts only what the inputs add.
rlim_t Address_Space_In_Use() {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * 4096;
}

bool Run_File(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    std::fprintf(stderr, "%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--memory-limit-mb") == 0) {
        const rlim_t limit = Address_Space_In_Use() + static_cast<rlim_t>(std::atol(argv[2])) * 1024 * 1024;
        const rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0) {
            std::perror("setrlimit");
            return 2;
        }
        first = 3;
    }
    int files = 0;
    for (int k = first; k < argc; ++k) {
        const QString path = QFile::decodeName(argv[k]);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                if (!Run_File(it.next())) return 1;
                ++files;
            }
        } else {
            if (!Run_File(path)) return 1;
            ++files;
        }
    }
    std::fprintf(stderr, "%d inputs done\n", files);
    return files > 0 ? 0 : 1;
}

#include "support/qt_test_program.h"

#include <QTextStream>
#include <map>
#include <string>

namespace {

std::map<std::string, Qt_Test_Run>& Registered() {
    static std::map<std::string, Qt_Test_Run> runs;
    return runs;
}

// Names given twice: the second class would never run, so no class runs.
std::string& Taken_Twice() {
    static std::string names;
    return names;
}

}  // namespace

bool Register_Qt_Test(const char* name, Qt_Test_Run run) {
    const bool added = Registered().emplace(name, run).second;
    if (!added) Taken_Twice() += std::string(" ") + name;
    return added;
}

int Run_Registered_Qt_Test(int argc, char** argv) {
    if (!Taken_Twice().empty()) {
        QTextStream(stderr) << argv[0] << ": more than one class registered as" << Taken_Twice().c_str() << '\n';
        return 2;
    }
    const auto found = argc > 1 ? Registered().find(argv[1]) : Registered().end();
    if (found == Registered().end()) {
        QTextStream err(stderr);
        err << "usage: " << argv[0] << " <class> [Qt Test options]; the classes:";
        for (const auto& [name, run] : Registered())
            err << ' ' << name.c_str();
        err << '\n';
        return 2;
    }
    // Qt Test reads its options from argv[1] on: the class's name gives way to the program's.
    argv[1] = argv[0];
    return found->second(argc - 1, argv + 1);
}

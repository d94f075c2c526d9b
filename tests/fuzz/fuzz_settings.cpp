// The settings file QUENVAR.INI as the program loads it at start-up: the settings table, then the
// settings and machine tables read from it.
#include <QFile>
#include <QTemporaryDir>

#include "core/common/prompts.h"
#include "core/settings/ini_table.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "fuzz_target.h"

namespace {

// Notices and questions of a bad file go nowhere; every question is answered No.
class Silent_Test_Prompts final : public Prompts {
public:
    void Show_Message(const QString&, int) override {}
    bool Ask_Yes_No(const QString&, int, bool) override { return false; }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return nullptr;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    static Silent_Test_Prompts prompts;
    Set_Prompts(&prompts);
    QFile file(folder.filePath(QStringLiteral("QUENVAR.INI")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    Reset_Settings();
    Reset_Machine_Tables();
    Reset_Ini_Table();
    App_Dir = folder.path() + u'/';
    Load_Settings();
    Set_Prompts(nullptr);
    return 0;
}

#include "gui/printing/text_printer.h"

#include <QPrinter>
#include <QPrinterInfo>

#include "core/settings/settings.h"

namespace {

// The system's print queues (CUPS), as Qt lists them.
class System_Printers final : public Printer_Provider {
public:
    QStringList Installed() const override { return QPrinterInfo::availablePrinterNames(); }
    std::unique_ptr<QPrinter> Open(const QString& name) const override {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull()) return nullptr;
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
};

const System_Printers system_printers;
const Printer_Provider* active = nullptr;

}  // namespace

const Printer_Provider& Active_Printer_Provider() { return active ? *active : system_printers; }

void Set_Printer_Provider(const Printer_Provider* provider) { active = provider; }

void Reset_Printer_Provider() { active = nullptr; }

QStringList Installed_Printers() { return Active_Printer_Provider().Installed(); }

std::unique_ptr<QPrinter> Open_Installed_Printer(const QString& name) {
    if (name.isEmpty()) return nullptr;
    const Printer_Provider& provider = Active_Printer_Provider();
    // Exact comparison: a queue whose name differs in letter case is another printer.
    if (!provider.Installed().contains(name, Qt::CaseSensitive)) return nullptr;
    return provider.Open(name);
}

std::unique_ptr<QPrinter> Select_Text_Printer() { return Open_Installed_Printer(Text_Printer); }

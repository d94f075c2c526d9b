#pragma once
// The printers the program can print on, and the one every printout uses: the installed printer
// whose name equals Text_Printer. The installed printers come from the system's print queues
// unless a test puts a provider of its own in their place.

#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;

class Printer_Provider {
public:
    virtual ~Printer_Provider() = default;
    // The names of the installed printers, in the order the system lists them.
    virtual QStringList Installed() const = 0;
    // A printer for one of those names; nullptr when it cannot be had.
    virtual std::unique_ptr<QPrinter> Open(const QString& name) const = 0;
};

// The provider in use: the one installed last, else the system's print queues. Not owned.
const Printer_Provider& Active_Printer_Provider();
void Set_Printer_Provider(const Printer_Provider* provider);
void Reset_Printer_Provider();

// Names of the installed printers (of the active provider).
QStringList Installed_Printers();

// The installed printer named exactly `name` (case included); nullptr for "" or a name no
// installed printer has.
std::unique_ptr<QPrinter> Open_Installed_Printer(const QString& name);

// The printer of every printout: the installed one named by Text_Printer, or nullptr (the caller
// then shows Text 230 and prints nothing).
std::unique_ptr<QPrinter> Select_Text_Printer();

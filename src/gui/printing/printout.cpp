#include "gui/printing/printout.h"

#include <QPrinter>

#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/text_printer.h"

namespace {

constexpr int kProgress_Min_Width = 6000;  // twips

// The shared progress window is closed however the printout leaves.
struct Progress_Closer {
    ~Progress_Closer() { Close_Fast_Message(); }
};

}  // namespace

int Run_Printer_Printout(const Printout_Options& options, const std::function<QString(QPrinter& printer)>& print) {
    const std::unique_ptr<QPrinter> printer = Select_Text_Printer();
    if (!printer) {
        Show_Message(Get_Text(230), Icon_Critical);
        return 1;
    }

    // A back end that prints to files names each file after the job; a "/" would cut the name short.
    printer->setDocName(QString(options.Document_Name).replace(u'/', u'-').replace(u'\\', u'-'));

    QString error;
    {
        Show_Fast_Message(Get_Text(4), Get_Text(225), options.Steps, Icon_Printer, kProgress_Min_Width);
        const Progress_Closer closer;
        error = print(*printer);
        if (error.isEmpty()) Step_Progress();
    }

    if (!error.isEmpty()) {
        Show_Message(options.Error_Text ? options.Error_Text(error) : error, Icon_Critical);
        return 1;
    }
    if (options.Report_Done) Show_Message(Get_Text(275), Icon_Information);
    return 0;
}

int Run_Printout(const Printout_Options& options, const std::function<void(Print_Surface& page)>& draw) {
    return Run_Printer_Printout(options, [&](QPrinter& printer) {
        Print_Surface page;
        if (page.Setup_Printer_Page(printer) == 0) {
            draw(page);
            if (!page.Failed()) page.End_Document();
        }
        return page.Error();
    });
}

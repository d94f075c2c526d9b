#pragma once
// The frame of every printout the program lays out itself: the chosen printer, the progress
// window, the page set-up, the end of the document and the closing notice, so that each printout
// only draws its pages.

#include <QString>
#include <functional>

class Print_Surface;
class QPrinter;

struct Printout_Options {
    // The print job's name, by which a person finds it in the queue or among printed files: what
    // it prints of which work order, such as "C0300001 Cycle events".
    QString Document_Name;
    int Steps = 1;             // steps of the progress window; the frame takes the last one
    bool Report_Done = true;   // Text 275 "Printing carried out" after a printout that went out
    // The notice of a failure from its description (for example a printout's own prefix and step
    // code); the description alone when not set.
    std::function<QString(const QString& description)> Error_Text;
};

// Prints on the printer named by Text_Printer. None installed: Text 230 with the critical icon,
// nothing printed and no progress window. Otherwise the shared progress window (Text 4, Text 225,
// printer icon, 6000 twips wide) stays open while `draw` fills a surface set up by
// Setup_Printer_Page, and closes on every path; the document then goes to the printer. The first
// failure (the printer's, or one that `draw` records with Print_Surface::Fail) abandons the
// document and is shown with the critical icon; Text 275 never follows it.
// 0 printed; 1 not (no printer, or a failure already shown).
int Run_Printout(const Printout_Options& options, const std::function<void(Print_Surface& page)>& draw);

// The same frame for a printout that drives the printer itself (the plotted graph pages): `print`
// returns "" when the document went out, else the failure's description.
int Run_Printer_Printout(const Printout_Options& options, const std::function<QString(QPrinter& printer)>& print);

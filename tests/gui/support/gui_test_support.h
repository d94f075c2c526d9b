#pragma once
// Helpers of the window tests: a clean App_Dir per test, icon files, a recording operator, answering
// modal windows, and reading printed PDF files back.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/common/prompts.h"
#include "gui/printing/text_printer.h"
#include "support/pdf_files.h"
#include "support/temp_app_dir.h"

#include <QPrinter>

class QWidget;

// A temporary App_Dir with every core and window module reset before and after.
class Gui_Test_Dir {
public:
    Gui_Test_Dir();
    ~Gui_Test_Dir();
    QString Path(const QString& name) const { return dir_.Path(name); }
    void Write_Lines(const QString& name, const QStringList& lines) const { dir_.Write_Lines(name, lines); }
    QByteArray Read(const QString& name) const { return dir_.Read(name); }
    // An archive file of these plain lines, written as the program writes them; returns its path.
    QString Write_Archive(const QString& name, const QStringList& plain) const;

private:
    Temp_App_Dir dir_;
};

// A printer whose paper runs out after `pages` pages: the next new page is refused.
class Paper_Out_Printer final : public QPrinter {
public:
    explicit Paper_Out_Printer(int pages) : QPrinter(QPrinter::HighResolution), pages_left_(pages) {}
    bool newPage() override { return --pages_left_ > 0 && QPrinter::newPage(); }

private:
    int pages_left_;
};

// Writes a 32 x 32 icon file of one colour into App_Dir.
bool Write_Icon(const QString& file_name, const QColor& colour);

// Notices and questions recorded instead of shown; questions get `answer`. Installed for its life.
class Recording_Prompts final : public Prompts {
public:
    Recording_Prompts();
    ~Recording_Prompts() override;
    QStringList Messages;  // "icon: text"
    bool answer = false;
    QStringList Progress_Windows;  // "icon: title / message" of every progress window opened
    int Progress_Open = 0;         // progress windows open now
    void Show_Message(const QString& text, int icon) override;
    bool Ask_Yes_No(const QString& text, int icon, bool default_no) override;
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override;
};

// Runs `act` on the next modal window once it is open (from the event loop that the modal window
// turns); gives up after 5 s.
void When_Modal_Opens(std::function<void(QWidget*)> act);

struct Pdf_Word {
    int Page = 0;  // from 1
    QString Text;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;  // millimetres from the paper's top-left corner
};

// The words of a PDF file with their boxes (pdftotext -bbox).
QList<Pdf_Word> Read_Pdf_Words(const QString& path);
// One page rendered in grey, without smoothing, at 300 dots per inch (pdftoppm); a null image when
// that failed.
QImage Render_Pdf_Page(const QString& path, int page);
inline constexpr double kRender_Dpi = 300;
// The barcodes a barcode reader (zbarimg) reads from one page rendered at 300 dots per inch, one text
// per symbol; a text in angle brackets when a tool failed.
QStringList Read_Barcodes(const QString& path, int page);
// The words on one line of a page: those whose top lies within 0.5 mm of `top`.
QList<Pdf_Word> Words_Near(const QList<Pdf_Word>& words, int page, double top);
// The first word with this text (on any page when page is 0); a word with Page 0 when none.
Pdf_Word Find_Word(const QList<Pdf_Word>& words, const QString& text, int page = 0);

// Keeps a copy of a printout for a person to look at, when VORANDEL_KEEP_PRINTOUTS names a folder;
// `name` is the copy's file name ("" keeps the printout's own).
void Keep_Printout(const QString& path, const QString& name = QString());

// Sets a printer up as the tests print: a PDF file, A4 portrait, 96 dots per inch, 6.35 mm margins.
void Set_Up_Pdf_Printer(QPrinter& printer, const QString& path);

struct Pdf_Printer {
    QString path;
    QPrinter printer{QPrinter::HighResolution};

    explicit Pdf_Printer(const QString& file) : path(file) { Set_Up_Pdf_Printer(printer, path); }
};

// Installed printers of a test, each printing to the PDF file Output(name) in `folder` (set up by
// Set_Up_Pdf_Printer). Installed in place of the system's printers for its life.
class Pdf_Printer_Provider final : public Printer_Provider {
public:
    Pdf_Printer_Provider(QStringList names, QString folder);
    ~Pdf_Printer_Provider() override;
    QStringList Installed() const override { return names_; }
    std::unique_ptr<QPrinter> Open(const QString& name) const override;
    QString Output(const QString& name) const;
    // Makes the printers; a test may hand out a printer of its own kind (one that fails, say).
    std::function<std::unique_ptr<QPrinter>()> Make_Printer;
    mutable int Opened = 0;  // printers handed out
    // When set, each printer handed out writes a file of its own, Output(name) numbered "-1", "-2", ...
    // in the order handed out, so that every printout of a run can be read back.
    bool Each_Printout_Apart = false;
    mutable QStringList Printed;  // the files of the printers handed out, in order

private:
    QStringList names_;
    QString folder_;
};

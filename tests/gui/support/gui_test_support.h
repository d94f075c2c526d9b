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
#include "support/temp_app_dir.h"

class QWidget;

// A temporary App_Dir with every core and window module reset before and after.
class Gui_Test_Dir {
public:
    Gui_Test_Dir();
    ~Gui_Test_Dir();
    QString Path(const QString& name) const { return dir_.Path(name); }
    void Write_Lines(const QString& name, const QStringList& lines) const { dir_.Write_Lines(name, lines); }
    QByteArray Read(const QString& name) const { return dir_.Read(name); }

private:
    Temp_App_Dir dir_;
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
// The page count (pdfinfo); 0 when unreadable.
int Pdf_Page_Count(const QString& path);
// The words on one line of a page: those whose top lies within 0.5 mm of `top`.
QList<Pdf_Word> Words_Near(const QList<Pdf_Word>& words, int page, double top);
// The first word with this text (on any page when page is 0); a word with Page 0 when none.
Pdf_Word Find_Word(const QList<Pdf_Word>& words, const QString& text, int page = 0);

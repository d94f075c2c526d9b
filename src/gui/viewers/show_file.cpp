/*
 * A top-level window that reads one file whole in 256 KiB pieces and hands the bytes to a
 * Line_View through Shown_Lines. It lets the operator search the text and open the file's cycle in
 * another viewer. Open_File must set Filename before Show_Window, whose Load runs to its end
 * without processing events, painting the frame and the progress bar itself. A failure shows a
 * message and leaves Result_Code at 1 for the opener. The last searched text sits in a variable of
 * this file, shared by all these windows.
 */
#include "gui/viewers/show_file.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "core/common/prompts.h"
#include "core/common/regular_file.h"
#include "core/common/texts.h"
#include "core/viewers/cycle_files.h"
#include "core/viewers/shown_lines.h"
#include "gui/common/fast_messages.h"
#include "gui/common/input_form.h"
#include "gui/common/main_window_link.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/line_view.h"
#include "gui/viewers/show_file_text.h"

namespace {

constexpr int kStyle_Critical = 16;
constexpr qint64 kPiece_Bytes = 256 * 1024;

constexpr Qt::WindowFlags kFrame_Flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Shared by every window of this kind; only Reset_Show_File clears it.
QString find_text;

// A caption too wide for its button goes on two lines, broken at the blank nearest its middle, as
// the original screens' buttons wrap theirs; a word still too wide then takes a smaller type.
void Set_Caption(QPushButton* button, const QString& caption) {
    constexpr int kButton_Margins = 12;
    constexpr qreal kSmallest_Points = 6;
    // Measured against the button's current width, so the button needs its geometry before its
    // caption is set.
    const int room = button->width() - kButton_Margins;
    const auto widest = [](const QFont& font, const QString& text) {
        int width = 0;
        // The "&" marks a shortcut and is not drawn, so it is left out of the width; each line of
        // a wrapped caption is measured.
        for (const QString& line : QString(text).remove(u'&').split(u'\n'))
            width = std::max(width, QFontMetrics(font).horizontalAdvance(line));
        return width;
    };
    QString shown = caption;
    QFont font = button->font();
    if (widest(font, shown) > room) {
        // The blank nearest the middle wins, the earlier one on a tie: in a caption of 16
        // characters with blanks at 4 and 10, the middle is 8 and the break goes at 10.
        const qsizetype middle = caption.size() / 2;
        qsizetype best = -1;
        for (qsizetype i = 0; i < caption.size(); ++i)
            if (caption[i] == u' ' && (best < 0 || qAbs(i - middle) < qAbs(best - middle))) best = i;
        if (best >= 0) shown[best] = u'\n';
    }
    // Half-point steps, stopping at 6 points even when the caption still does not fit.
    while (widest(font, shown) > room && font.pointSizeF() > kSmallest_Points)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    button->setFont(font);
    button->setText(shown);
}

}  // namespace

const QString& Show_File_Find_Text() { return find_text; }

void Reset_Show_File() { find_text.clear(); }

Show_File::Show_File(QWidget* parent)
    : QWidget(parent),
      RichTextBox1(new Line_View(this)),
      ProgressBar1(new QProgressBar(this)),
      Find_Command(new QPushButton(this)),
      Find_Again_Command(new QPushButton(this)),
      Show_Cycle_Command(new QPushButton(this)),
      Exit_Command(new QPushButton(this)) {
    setObjectName(kFile_Viewer);
    // Closing deletes the window, so nothing may hold on to it after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | kFrame_Flags);
    Name_Controls({{RichTextBox1, "RichTextBox1"},         {ProgressBar1, "ProgressBar1"},
                 {Find_Command, "Find_Command"},         {Find_Again_Command, "Find_Again_Command"},
                 {Show_Cycle_Command, "Show_Cycle_Command"}, {Exit_Command, "Exit_Command"}});

    Set_Twips_Geometry(RichTextBox1, 240, 120, 10215, 5655);
    Set_Twips_Geometry(ProgressBar1, 240, 5880, 4455, 255);
    Set_Twips_Geometry(Find_Command, 4800, 5880, 1335, 615);
    Set_Twips_Geometry(Find_Again_Command, 6240, 5880, 1335, 615);
    Set_Twips_Geometry(Show_Cycle_Command, 7680, 5880, 1335, 615);
    Set_Twips_Geometry(Exit_Command, 9120, 5880, 1335, 615);
    Set_Outer_Size(this, 10635, 6570);

    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    // Stays off until a first find has given find_text.
    Find_Again_Command->setEnabled(false);

    connect(Find_Command, &QPushButton::clicked, this, [this] { Find_Command_Click(); });
    connect(Find_Again_Command, &QPushButton::clicked, this, [this] { Find_Again_Command_Click(); });
    connect(Show_Cycle_Command, &QPushButton::clicked, this, [this] { Show_Cycle_Command_Click(); });
    connect(Exit_Command, &QPushButton::clicked, this, [this] { Unload_Form(this); });
    Install_Form_Key_Preview(this, kKeys_Esc_Only);
}

void Show_File::Load_Captions() {
    Set_Caption(Find_Command, Get_Text(535));
    Set_Caption(Find_Again_Command, Get_Text(536));
    Set_Caption(Show_Cycle_Command, Get_Text(178));
    Set_Caption(Exit_Command, Get_Text(156));
}

void Show_File::Show_Window() {
    Add_To_Main_Area(this);
    Load();
}

void Show_File::Load() {
    Center_Form(this);
    Load_Captions();
    // Visible while the file is read: the read lets no event in, so it is painted now.
    Form_Frame(this)->show();
    Paint_Now(this);
    setWindowTitle(u'"' + Filename + u'"');
    // Cleared before each load, so that a failure from an earlier load is not reported again.
    Result_Code = 0;

    Regular_File file;
    if (!file.Open(Filename)) {
        Fail_Load(file.Error());
        return;
    }
    // The cycle viewers' limit: a larger file is refused before anything is read.
    constexpr qint64 kLimit = kCycle_File_Limit_MB * 1024 * 1024;
    if (file.Size() > kLimit) {
        Fail_Too_Large();
        return;
    }
    RichTextBox1->setFont(QFont(QStringLiteral("Courier New"), 10));
    ProgressBar1->setVisible(true);
    const qint64 length = file.Size();
    QByteArray bytes;
    // The size taken at opening, so the pieces are added without repeated growth.
    bytes.reserve(length);
    QByteArray piece;
    for (;;) {
        // False is a read error; an empty piece with true is the end of the file.
        if (!file.Read_Next(piece, kPiece_Bytes)) {
            const QString description = file.Error();
            file.Close();
            Fail_Load(description);
            return;
        }
        if (piece.isEmpty()) break;
        bytes += piece;
        // A file that grew past the limit since its size was taken.
        if (bytes.size() > kLimit) {
            Fail_Too_Large();
            return;
        }
    }
    file.Close();
    // The lines are made from the bytes as they come into sight; here they are only counted.
    auto* lines = new Shown_Lines(File_Line_Cursors(std::move(bytes)));
    RichTextBox1->Set_Lines(std::unique_ptr<Shown_Lines>(lines));
    // Each call indexes up to kShow_File_Block_Lines more lines; the loop ends when it returns
    // false.
    while (RichTextBox1->Count_More(kShow_File_Block_Lines)) {
        const std::optional<int> percent = Read_Percent(lines->Indexed_Offset(), length);
        // The bar is repainted only when the percentage changes, and by repaint() because no
        // events are processed here.
        if (!percent || *percent == ProgressBar1->value()) continue;
        ProgressBar1->setValue(*percent);
        ProgressBar1->repaint();
    }
    ProgressBar1->setVisible(false);
}

void Show_File::Fail_Load(const QString& description) {
    // kStyle_Critical is the style passed for every read or open failure.
    Show_Message(description + QStringLiteral(" (") + Filename + u')', kStyle_Critical);
    Result_Code = 1;
}

void Show_File::Fail_Too_Large() {
    Show_Message(Read_Failure_Message(Read_Outcome::Too_Large, Filename), Read_Failure_Icon(Read_Outcome::Too_Large));
    Result_Code = 1;
}

void Show_File::Select_Match(const Text_Match& match) {
    // A failed search leaves the selection and the focus as they were.
    if (!match.Found()) return;
    RichTextBox1->Select(match.Start, match.Length);
    RichTextBox1->setFocus(Qt::OtherFocusReason);
}

void Show_File::Find_Command_Click() {
    // The prompt lets events in; whatever unloads the window meanwhile waits for this handler.
    const Window_Use_Guard in_use(this);
    // The last text is offered as the default; the answer arrives in Input_Text.
    if (Input_Value(Get_Text(4), Get_Text(537), find_text) != kInput_Ok) return;
    find_text = Input_Text;
    Find_Again_Command->setEnabled(true);
    // The whole text, also after a match (searching only the selection would miss every other text).
    if (const Shown_Lines* lines = RichTextBox1->Lines()) Select_Match(Find_First(*lines, find_text));
}

void Show_File::Find_Again_Command_Click() {
    if (const Shown_Lines* lines = RichTextBox1->Lines())
        Select_Match(Find_Next(*lines, find_text, RichTextBox1->Selection_Start()));
}

void Show_File::Show_Cycle_Command_Click() {
    const QString viewer = Cycle_Viewer_For(Filename);
    // A name ending in none of the known endings does nothing.
    if (viewer.isEmpty()) return;
    const Window_Use_Guard in_use(this);
    // Other_Cycle_Viewer::Close is passed, so an open cycle viewer is closed before this file
    // opens.
    Open_File_Viewer(viewer, Filename, Other_Cycle_Viewer::Close);
}

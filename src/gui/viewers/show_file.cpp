#include "gui/viewers/show_file.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "core/common/prompts.h"
#include "core/common/regular_file.h"
#include "core/common/texts.h"
#include "gui/common/fast_messages.h"
#include "gui/common/input_form.h"
#include "gui/common/main_window_link.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/show_file_text.h"

namespace {

constexpr int kStyle_Critical = 16;
constexpr qint64 kPiece_Bytes = 256 * 1024;

constexpr Qt::WindowFlags kFrame_Flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

QString find_text;

// A caption too wide for its button goes on two lines, broken at the blank nearest its middle, as
// the original screens' buttons wrap theirs; a word still too wide then takes a smaller type.
void Set_Caption(QPushButton* button, const QString& caption) {
    constexpr int kButton_Margins = 12;
    constexpr qreal kSmallest_Points = 6;
    const int room = button->width() - kButton_Margins;
    const auto widest = [](const QFont& font, const QString& text) {
        int width = 0;
        for (const QString& line : QString(text).remove(u'&').split(u'\n'))
            width = std::max(width, QFontMetrics(font).horizontalAdvance(line));
        return width;
    };
    QString shown = caption;
    QFont font = button->font();
    if (widest(font, shown) > room) {
        const qsizetype middle = caption.size() / 2;
        qsizetype best = -1;
        for (qsizetype i = 0; i < caption.size(); ++i)
            if (caption[i] == u' ' && (best < 0 || qAbs(i - middle) < qAbs(best - middle))) best = i;
        if (best >= 0) shown[best] = u'\n';
    }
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
      RichTextBox1(new QPlainTextEdit(this)),
      ProgressBar1(new QProgressBar(this)),
      Find_Command(new QPushButton(this)),
      Find_Again_Command(new QPushButton(this)),
      Show_Cycle_Command(new QPushButton(this)),
      Exit_Command(new QPushButton(this)) {
    setObjectName(kFile_Viewer);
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

    // Nothing is ever written back: the text can be read, selected and copied, not changed.
    RichTextBox1->setReadOnly(true);
    RichTextBox1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichTextBox1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichTextBox1->setUndoRedoEnabled(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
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
    Result_Code = 0;

    Regular_File file;
    if (!file.Open(Filename)) {
        Fail_Load(file.Error());
        return;
    }
    RichTextBox1->setFont(QFont(QStringLiteral("Courier New"), 10));
    ProgressBar1->setVisible(true);
    Show_File_Text text(file.Size());
    QByteArray pending;
    QByteArray piece;
    for (;;) {
        if (!file.Read_Next(piece, kPiece_Bytes)) {
            const QString description = file.Error();
            file.Close();
            Fail_Load(description);
            return;
        }
        for (const QByteArray& stored : Take_Complete_Lines(pending, piece)) {
            if (!text.Add_Stored_Line(stored)) continue;
            Append_Text(text.Take_Block());
            if (const std::optional<int> percent = text.Percent()) ProgressBar1->setValue(*percent);
            ProgressBar1->repaint();
        }
        if (piece.isEmpty()) break;
    }
    file.Close();
    Append_Text(text.Take_Block());
    ProgressBar1->setVisible(false);
}

void Show_File::Fail_Load(const QString& description) {
    Show_Message(description + QStringLiteral(" (") + Filename + u')', kStyle_Critical);
    Result_Code = 1;
}

void Show_File::Append_Text(const QString& text) {
    if (text.isEmpty()) return;
    QTextCursor end(RichTextBox1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

void Show_File::Select_Match(qsizetype start, qsizetype length) {
    QTextCursor cursor(RichTextBox1->document());
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
    RichTextBox1->setTextCursor(cursor);
    RichTextBox1->setFocus(Qt::OtherFocusReason);
}

void Show_File::Find_Command_Click() {
    // The prompt lets events in; whatever unloads the window meanwhile waits for this handler.
    const Window_Use_Guard in_use(this);
    if (Input_Value(Get_Text(4), Get_Text(537), find_text) != kInput_Ok) return;
    find_text = Input_Text;
    Find_Again_Command->setEnabled(true);
    // The whole text, also after a match (searching only the selection would miss every other text).
    const Text_Match match = Find_First(RichTextBox1->document()->toRawText(), find_text);
    if (match.Found()) Select_Match(match.Start, match.Length);
}

void Show_File::Find_Again_Command_Click() {
    const QTextCursor cursor = RichTextBox1->textCursor();
    const qsizetype from = cursor.hasSelection() ? cursor.selectionStart() : cursor.position();
    const Text_Match match = Find_Next(RichTextBox1->document()->toRawText(), find_text, from);
    if (match.Found()) Select_Match(match.Start, match.Length);
}

void Show_File::Show_Cycle_Command_Click() {
    const QString viewer = Cycle_Viewer_For(Filename);
    if (viewer.isEmpty()) return;
    const Window_Use_Guard in_use(this);
    Open_File_Viewer(viewer, Filename, Other_Cycle_Viewer::Close);
}

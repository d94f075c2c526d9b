#pragma once
// Show_File: the work-order file viewer. It shows one archive file whole as plain text, one archive
// line per text line, finds a text in it and opens its cycle in the matching cycle viewer. It reads
// the file and writes nothing; a file over the cycle viewers' size limit is refused as they refuse it.

#include <QString>
#include <QWidget>
#include <cstdint>

#include "gui/viewers/file_viewer_opener.h"

class Line_View;
struct Text_Match;
class QProgressBar;
class QPushButton;

class Show_File : public QWidget, public File_Viewer_Window {
    Q_OBJECT

public:
    explicit Show_File(QWidget* parent = nullptr);

    // Set by the opener before the window is shown: the full path of the file.
    QString Filename;
    // After the load: 0 shown; 1 the file could not be opened or read (the operator was told), and
    // the opener closes the window.
    int16_t Result_Code = 0;

    Line_View* RichTextBox1;
    QProgressBar* ProgressBar1;
    QPushButton* Find_Command;
    QPushButton* Find_Again_Command;
    QPushButton* Show_Cycle_Command;
    QPushButton* Exit_Command;

    // Asks for a text and selects its first occurrence in the whole text.
    void Find_Command_Click();
    // Selects the next occurrence after the start of the selection; never wraps around.
    void Find_Again_Command_Click();
    // Opens the file in the cycle viewer its name calls for, closing both cycle viewers first.
    void Show_Cycle_Command_Click();

    QWidget* Form() override { return this; }
    void Open_File(const QString& path) override { Filename = path; }
    // Shows the window (a child of the main window when there is one), then reads the file.
    void Show_Window() override;
    bool Load_Failed() const override { return Result_Code == 1; }

private:
    void Load_Captions();
    void Load();
    void Fail_Load(const QString& description);
    void Fail_Too_Large();
    void Select_Match(const Text_Match& match);
};

// The text of the last find, the next find prompt's default; kept for the whole run.
const QString& Show_File_Find_Text();
// Forgets it, as at program start.
void Reset_Show_File();

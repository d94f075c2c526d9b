/*
 * Drives the file viewer window through its shell. Archives are written into a test folder as
 * scrambled lines ending in CR LF, opened by name through a registered factory, and checked for
 * shown text, progress, captions, refusals of bad paths, find and find next, and the Show Cycle
 * button. Notices are caught by swapping in recording prompts. Modal find prompts are answered by
 * a callback armed before the button click. The find text outlives each window, so tests that
 * reopen a file see the last search offered, and TearDown resets the shell hooks after every test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "core/archive/scrambler.h"
#include "core/common/code_page.h"
#include "core/common/texts.h"
#include "core/viewers/cycle_files.h"
#include "cycle_fixture_files.h"
#include "fake_file_viewer.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/wiring.h"
#include "gui/common/input_form.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/line_view.h"
#include "gui/viewers/show_file.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "gui/viewers/washing_graph.h"
#include "support/byte_named_files.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"

namespace show_file_gtest {

namespace {

class Show_File_Window : public ::testing::Test {
protected:
    void SetUp() override {
        // Language is a global read when a window builds its captions; the caption checks below
        // expect the texts that Language 1 gives.
        Language = 1;
        // Open_File_Viewer builds windows by name through this factory, so it must be registered
        // before any test opens a file; each call yields a fresh window.
        Register_File_Viewer("Show_File", []() -> File_Viewer_Window* { return new Show_File(); });
    }
    // Clears the registered factories and hooks, so no viewer or prompt from one test reaches the
    // next.
    void TearDown() override { Reset_Shell_Hooks(); }

    // An archive file of these plain lines, each stored scrambled and ended by CR LF.
    QString Write_Archive(const QString& name, const QStringList& plain) const {
        QByteArray bytes;
        // The first line is scrambled with key 32 and each next line with one more; after 128 the
        // key returns to 32, so index 96 uses 128 and index 97 uses 32 again.
        int key = 32;
        for (const QString& line : plain) {
            // CR LF is appended after scrambling, so line ends stay readable in the file.
            bytes += Scramble_Line(To_Ansi(line), key) + "\r\n";
            key = key == 128 ? 32 : key + 1;
        }
        return Write_Bytes(name, bytes);
    }
    // EXPECT rather than ASSERT because the helper returns a value. The QFile flushes and closes
    // when it leaves scope at the return, so the bytes are on disk before the caller opens the
    // path.
    QString Write_Bytes(const QString& name, const QByteArray& bytes) const {
        const QString path = dir.Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    Show_File* Open(const QString& path) {
        // Keep_Open leaves any other cycle viewer as it is. Find_Form gives null when the window
        // did not stay loaded, so callers ASSERT on the result.
        Open_File_Viewer("Show_File", path, Other_Cycle_Viewer::Keep_Open);
        return qobject_cast<Show_File*>(Find_Form("Show_File"));
    }

    // Answers the find prompt with `text` (Ok) or cancels it (a null text); returns the prompt's default.
    QString Find(Show_File* window, const QString& text) {
        QString offered;
        // The prompt is modal and the click returns only after it closes, so the answer must be
        // armed before clicking.
        When_Modal_Opens([text, &offered](QWidget* modal) {
            auto* prompt = qobject_cast<InputForm*>(modal);
            if (!prompt) return;
            // The offered default is read before it is overwritten; tests use it to see the
            // remembered find text.
            offered = prompt->Valore_Text->text();
            // Only a null QString cancels; an empty but non-null text would be typed in and
            // confirmed.
            if (text.isNull()) {
                prompt->Cancel_Command->click();
                return;
            }
            prompt->Valore_Text->setText(text);
            prompt->Ok_Command->click();
        });
        window->Find_Command->click();
        return offered;
    }

    static QString Selected(const Show_File* window) { return window->RichTextBox1->Selected_Text(); }
    static qint64 Selection_Start(const Show_File* window) { return window->RichTextBox1->Selection_Start(); }

    // Before the folder, whose end closes the windows left open, which write to it.
    QStringList log;
    Gui_Test_Dir dir;
};

const QStringList kCycle = {"[051-DATI CICLO]", "Matricola: 4711", "Ciclo: 3 - PRION", "Esito: 1 - CICLO OK",
                            "01 134.0 3.04 134.1 3.05", "[052-EVENTI]", "10:00:00 Start prion"};

}  // namespace

TEST_F(Show_File_Window, a_file_of_1000_lines_of_98_characters_shows_50_then_100_percent_and_hides_the_bar) {
    QStringList plain;
    for (int i = 1; i <= 1000; ++i) plain.append(QStringLiteral("%1").arg(i, 4, 10, QChar(u'0')) + QString(93, u'-'));
    const QString path = Write_Archive("BIG.VRK", plain);
    ASSERT_EQ(QFile(path).size(), 100000);

    // Built directly rather than through Open, so the progress hook can be connected before
    // loading starts.
    auto* window = new Show_File();
    QList<std::pair<int, int>> progress;  // (bar value, text lines shown)
    // Each bar change records the line count at that moment, which shows that lines are appended
    // in step with the bar.
    QObject::connect(window->ProgressBar1, &QProgressBar::valueChanged, [&progress, window](int value) {
        progress.append({value, int(window->RichTextBox1->Lines()->Count())});
    });
    window->Open_File(path);
    window->Show_Window();
    // The file is pinned at 100000 bytes, 100 per line with its CR LF. Half of it, 50000 bytes or
    // 500 lines, gives 50 and the whole gives 100. No other value, not even 0, is reported.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{50, 500}, {100, 1000}}));
    EXPECT_FALSE(window->ProgressBar1->isVisible());
    EXPECT_EQ(window->Result_Code, 0);
    EXPECT_EQ(window->RichTextBox1->Lines()->Line(999).Text(), plain[999]);
    // The title is the path in double quotes.
    EXPECT_EQ(window->windowTitle(), u'"' + path + u'"');
    EXPECT_EQ(window->RichTextBox1->font().family(), "Courier New");
}

TEST_F(Show_File_Window, shows_every_line_unscrambled_with_its_captions) {
    const QString path = Write_Archive("AB12.VRK", kCycle);
    Show_File* window = Open(path);
    ASSERT_TRUE(window);
    // The text box shows LF-separated lines with a final LF, so no CR from the file survives.
    EXPECT_EQ(window->RichTextBox1->Plain_Text(), kCycle.join(u'\n') + u'\n');
    // A caption may wrap onto two lines; joining with a space compares it as one line.
    const auto caption = [](const QPushButton* button) { return button->text().replace(u'\n', u' '); };
    EXPECT_EQ(caption(window->Find_Command), "&Find");
    EXPECT_EQ(caption(window->Find_Again_Command), "Find &next");
    EXPECT_EQ(caption(window->Show_Cycle_Command), "&Visualize Cycle");
    EXPECT_EQ(caption(window->Exit_Command), "&Close");
    // Find next stays disabled until a find has succeeded.
    EXPECT_FALSE(window->Find_Again_Command->isEnabled());
}

TEST_F(Show_File_Window, every_caption_fits_its_button_in_every_language) {
    const QString path = Write_Archive("AB12.VRK", kCycle);
    // Language is changed before each Open, so every window builds its captions in the language
    // under test.
    for (int language = 0; language < kLanguage_Count; ++language) {
        Language = static_cast<uint8_t>(language);
        Show_File* window = Open(path);
        ASSERT_TRUE(window);
        for (const QPushButton* button : window->findChildren<QPushButton*>()) {
            const QFontMetrics metrics(button->font());
            // The & is dropped because the mnemonic marker is not drawn. Each wrapped line is
            // measured on its own against the width less an 8 pixel margin.
            for (const QString& line : button->text().remove(u'&').split(u'\n'))
                EXPECT_LE(metrics.horizontalAdvance(line), button->width() - 8)
                    << language << " " << button->text().toStdString();
        }
    }
}

TEST_F(Show_File_Window, an_empty_file_shows_no_text_and_is_shown) {
    // Empty bytes give a zero-length file: no text, no progress bar and a success code.
    Show_File* window = Open(Write_Bytes("EMPTY.VRK", {}));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Result_Code, 0);
    EXPECT_TRUE(window->RichTextBox1->Plain_Text().isEmpty());
    EXPECT_FALSE(window->ProgressBar1->isVisible());
}

namespace {

// Notices recorded with whether the viewer was on the screen when each showed.
class Visibility_Prompts final : public Prompts {
public:
    // Installs itself as the global prompts, and the destructor removes it, so it must live across
    // the opening it watches.
    Visibility_Prompts() { Set_Prompts(this); }
    ~Visibility_Prompts() override { Set_Prompts(nullptr); }
    QStringList Messages;
    void Show_Message(const QString& text, int icon) override {
        // The viewer is looked up when the notice appears, so each entry records whether the
        // window was visible at that moment.
        QWidget* viewer = Find_Form("Show_File");
        Messages.append(QStringLiteral("%1 %2: %3").arg(viewer && viewer->isVisible() ? "shown" : "hidden").arg(icon).arg(text));
    }
    // Questions are answered no and no progress window is offered, so only notices are recorded.
    bool Ask_Yes_No(const QString&, int, bool) override { return false; }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return nullptr;
    }
};

}  // namespace

TEST_F(Show_File_Window, a_missing_file_shows_the_window_then_the_message_and_the_opener_closes_it) {
    Visibility_Prompts prompts;
    const QString path = dir.Path("archive/GONE.VRK");
    Open_File_Viewer("Show_File", path, Other_Cycle_Viewer::Keep_Open);
    // "shown" proves the window was on screen before the notice; afterwards the opener unloads it.
    EXPECT_EQ(prompts.Messages, QStringList{"shown 1: No such file or directory (" + path + ")"});
    EXPECT_FALSE(Is_Form_Loaded("Show_File"));
}

TEST_F(Show_File_Window, a_file_that_cannot_be_read_shows_the_message_and_the_opener_closes_it) {
    // Opens like a file, but every read fails.
    const QString path = QStringLiteral("/proc/self/mem");
    Visibility_Prompts prompts;
    Open_File_Viewer("Show_File", path, Other_Cycle_Viewer::Keep_Open);
    // The system's error text can vary, so only the prefix and the quoted path are checked.
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].startsWith("shown 1: ")) << prompts.Messages[0].toStdString();
    EXPECT_TRUE(prompts.Messages[0].endsWith(" (" + path + ")"));
    EXPECT_FALSE(Is_Form_Loaded("Show_File"));
}

TEST_F(Show_File_Window, a_pipe_or_a_device_in_a_file_s_place_is_told_at_once_and_the_opener_closes_it) {
    // A blocking open of a pipe without a writer would hold the window for good.
    const QByteArray pipe = QFile::encodeName(dir.Path("PIPE.VRK"));
    Byte_Named_Files made;
    ASSERT_TRUE(made.Fifo(pipe));
    // The link names the pipe; expecting the same refusal for it shows the check goes by what the
    // link points to.
    ASSERT_TRUE(made.Link(pipe, pipe + ".LINK.VRK"));
    const QStringList paths{QFile::decodeName(pipe), QFile::decodeName(pipe + ".LINK.VRK"),
                            QStringLiteral("/dev/zero")};
    for (const QString& path : paths) {
        // Made inside the loop, so each path starts with an empty list and is unhooked before the
        // next.
        Visibility_Prompts prompts;
        Open_File_Viewer("Show_File", path, Other_Cycle_Viewer::Keep_Open);
        EXPECT_EQ(prompts.Messages, QStringList{"shown 1: Not a regular file (" + path + ")"});
        EXPECT_FALSE(Is_Form_Loaded("Show_File"));
    }
}

TEST_F(Show_File_Window, a_file_over_the_cycle_viewers_limit_is_refused_with_their_notice) {
    const QString path = dir.Path("HUGE.VRK");
    QFile file(path);
    // One byte past the limit. Resize gives the file its length without writing any content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(kCycle_File_Limit_MB * 1024 * 1024 + 1));
    file.close();
    Visibility_Prompts prompts;
    Open_File_Viewer("Show_File", path, Other_Cycle_Viewer::Keep_Open);
    // The notice uses Icon_Critical and text 640 filled with the path and the limit in MB.
    EXPECT_EQ(prompts.Messages, QStringList{QStringLiteral("shown %1: ").arg(Icon_Critical) +
                                            Get_Text(640).arg(path, QString::number(kCycle_File_Limit_MB))});
    EXPECT_FALSE(Is_Form_Loaded("Show_File"));
    // At the limit the file is shown.
    ASSERT_TRUE(QFile::resize(path, kCycle_File_Limit_MB * 1024 * 1024));
    Show_File* window = Open(path);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Result_Code, 0);
    // The zero bytes hold no line end, so the file is a single line.
    EXPECT_EQ(window->RichTextBox1->Lines()->Count(), 1);
}

TEST_F(Show_File_Window, find_in_small_letters_selects_the_text_held_in_capitals) {
    Show_File* window = Open(Write_Archive("AB12.VRK", kCycle));
    ASSERT_TRUE(window);
    Find(window, "prion");
    // Matching ignores case, but the selection keeps the file's own capitals.
    EXPECT_EQ(Selected(window), "PRION");
    EXPECT_TRUE(window->Find_Again_Command->isEnabled());
    // The last find text is kept outside the window, where a later window can offer it.
    EXPECT_EQ(Show_File_Find_Text(), "prion");
}

TEST_F(Show_File_Window, find_next_goes_from_match_to_match_and_changes_nothing_after_the_last) {
    Show_File* window = Open(Write_Archive("AB12.VRK", kCycle));
    ASSERT_TRUE(window);
    Find(window, "ciclo");
    const QString text = window->RichTextBox1->Plain_Text();
    QList<qint64> starts{Selection_Start(window)};
    for (int i = 0; i < 3; ++i) {
        window->Find_Again_Command->click();
        starts.append(Selection_Start(window));
    }
    // Trace for "ciclo": "[051-DATI CICLO]" comes first, then "Ciclo: 3", then "CICLO OK". The
    // fourth click finds nothing further and leaves the third selected.
    const qint64 first = text.indexOf("CICLO");
    const qint64 second = text.indexOf("Ciclo");
    const qint64 third = text.indexOf("CICLO OK");
    EXPECT_EQ(starts, (QList<qint64>{first, second, third, third}));
    EXPECT_EQ(Selected(window), "CICLO");
}

TEST_F(Show_File_Window, a_second_find_with_another_text_after_a_match_finds_it_anywhere) {
    Show_File* window = Open(Write_Archive("AB12.VRK", kCycle));
    ASSERT_TRUE(window);
    Find(window, "prion");
    ASSERT_EQ(Selected(window), "PRION");
    // "Matricola" lies before the earlier "PRION" match, so a new text is searched from the start,
    // not from the selection.
    Find(window, "matricola");
    EXPECT_EQ(Selected(window), "Matricola");
    // A text the file lacks leaves the selection as it was.
    Find(window, "absent");
    EXPECT_EQ(Selected(window), "Matricola");
}

TEST_F(Show_File_Window, find_next_with_only_the_caret_starts_one_after_it) {
    Show_File* window = Open(Write_Archive("AB12.VRK", kCycle));
    ASSERT_TRUE(window);
    Find(window, "prion");
    const qint64 at = window->RichTextBox1->Plain_Text().indexOf("PRION");
    // With the caret at the start of "PRION", the search begins one past it, skips that match and
    // finds "prion" in "Start prion". With the caret one before, it begins at "PRION" itself and
    // selects it.
    for (const auto& [caret, found] : {std::pair{at, "prion"}, std::pair{at - 1, "PRION"}}) {
        window->RichTextBox1->Set_Caret(caret);
        window->Find_Again_Command->click();
        EXPECT_EQ(Selected(window), found) << caret;
    }
}

TEST_F(Show_File_Window, a_cancelled_find_keeps_the_last_text_and_the_next_button_as_they_were) {
    Show_File* window = Open(Write_Archive("AB12.VRK", kCycle));
    ASSERT_TRUE(window);
    Find(window, QString());
    EXPECT_FALSE(window->Find_Again_Command->isEnabled());
    // After a cancel with nothing found yet, the prompt offers an empty default.
    EXPECT_EQ(Find(window, "prion"), "");
    EXPECT_EQ(Find(window, QString()), "prion");
    EXPECT_EQ(Show_File_Find_Text(), "prion");
    EXPECT_TRUE(window->Find_Again_Command->isEnabled());
}

TEST_F(Show_File_Window, opened_again_it_offers_the_last_find_with_the_next_button_disabled) {
    const QString path = Write_Archive("AB12.VRK", kCycle);
    Show_File* window = Open(path);
    ASSERT_TRUE(window);
    Find(window, "esito");
    // QPointer turns null if the window is destroyed, so the later checks cannot touch a deleted
    // window.
    QPointer<Show_File> reopened = Open(path);
    ASSERT_TRUE(reopened);
    // Reopening builds a new window, yet the next prompt still offers the last text.
    EXPECT_NE(reopened.data(), window);
    EXPECT_FALSE(reopened->Find_Again_Command->isEnabled());
    EXPECT_EQ(Find(reopened, QString()), "esito");
}

TEST_F(Show_File_Window, escape_closes_the_window) {
    Show_File* window = Open(Write_Archive("AB12.VRK", kCycle));
    ASSERT_TRUE(window);
    window->RichTextBox1->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes to the text box, which has focus, and is expected to close the whole window.
    QApplication::sendEvent(window->RichTextBox1, &escape);
    EXPECT_FALSE(Is_Form_Loaded("Show_File"));
}

TEST_F(Show_File_Window, show_cycle_opens_the_viewer_that_the_name_ends_in_and_stays_open) {
    // Only the capital endings .QD and .VRK choose Graph, and .LAV chooses Washing_Graph; a
    // lower-case or other ending chooses none.
    struct Case {
        const char* name;
        QStringList opened;
    } cases[] = {
        {"QD471100012.QD", {"Graph"}},
        {"AB12.VRK", {"Graph"}},
        {"MM0001.LAV", {"Washing_Graph"}},
        {"AB12.vrk", {}},
        {"NOTE.TXT", {}},
    };
    // The fakes log lines such as "shown <viewer> <path>" and "closed <viewer>", which the filters
    // below rely on.
    Register_Fake_Cycle_Viewers(log);
    for (const Case& c : cases) {
        const QString path = Write_Archive(QLatin1String(c.name), kCycle);
        // Both viewers open: both close, and only the matching one opens.
        Open_File_Viewer("Graph", "/arch/old.VRK", Other_Cycle_Viewer::Keep_Open);
        Open_File_Viewer("Washing_Graph", "/arch/old.LAV", Other_Cycle_Viewer::Keep_Open);
        Show_File* window = Open(path);
        ASSERT_TRUE(window);
        // Cleared after opening, so only entries caused by the click are counted.
        log.clear();
        window->Show_Cycle_Command->click();
        // Lets windows closed by the click go before the loaded forms are checked.
        Let_Closed_Windows_Go();
        QStringList shown = log.filter("shown ");
        const QStringList expected_shown = c.opened.isEmpty() ? QStringList{} : QStringList{"shown " + c.opened[0] + " " + path};
        EXPECT_EQ(shown, expected_shown) << c.name;
        for (const char* viewer : {"Graph", "Washing_Graph"}) {
            // When no viewer matches, both stay loaded; otherwise only the matching one remains.
            const bool expected = c.opened.isEmpty() || c.opened.contains(QLatin1String(viewer));
            EXPECT_EQ(Is_Form_Loaded(QLatin1String(viewer)), expected) << c.name << " " << viewer;
        }
        EXPECT_TRUE(Is_Form_Loaded("Show_File"));
        EXPECT_EQ(window->Result_Code, 0);
        // Every form is unloaded and let go, so each case starts with no window open.
        for (QWidget* form : Loaded_Forms()) Unload_Form(form);
        Let_Closed_Windows_Go();
    }
}

TEST_F(Show_File_Window, show_cycle_closes_a_viewer_that_cannot_show_the_file_and_stays_as_it_was) {
    // Naming Graph here makes the fake Graph close itself; it is closed once and the file window
    // stays.
    Register_Fake_Cycle_Viewers(log, "Graph");
    Show_File* window = Open(Write_Archive("AB12.VRK", kCycle));
    ASSERT_TRUE(window);
    window->Show_Cycle_Command->click();
    Let_Closed_Windows_Go();
    EXPECT_FALSE(Is_Form_Loaded("Graph"));
    EXPECT_TRUE(Is_Form_Loaded("Show_File"));
    EXPECT_EQ(window->Result_Code, 0);
    EXPECT_EQ(log.filter("closed Graph").size(), 1);
}

TEST_F(Show_File_Window, show_cycle_opens_the_real_viewer_of_each_kind_on_the_file_shown) {
    Scripted_Prompts operator_script;  // any notice fails
    // Registers the real viewers in place of the test factory for these names.
    Wire_Viewers();
    const Cycle_Fixture_Files files = Write_Cycle_Fixture_Files(dir, "archive");
    // The cycle viewer of that name is loaded, shows `path` and could read it.
    auto shows = [](const QString& name, const QString& path) {
        QWidget* form = Find_Form(name);
        if (!form || !form->isVisible()) return false;
        if (const auto* graph = qobject_cast<Graph*>(form)) return graph->Filename == path && graph->Result_Code == 0;
        if (const auto* washer = qobject_cast<Washing_Graph*>(form))
            return washer->Filename == path && washer->Result_Code == 0;
        return false;
    };
    struct Case {
        QString path, viewer, other, other_path;
    } cases[] = {
        {files.QD, "Graph", "Washing_Graph", files.Washer},
        {files.Washer, "Washing_Graph", "Graph", files.Sterilizer},
        {files.Sterilizer, "Graph", "Washing_Graph", files.Washer},
    };
    for (const Case& c : cases) {
        // The other kind is opened first and checked, so its closing can only come from the click.
        Open_File_Viewer(c.other, c.other_path, Other_Cycle_Viewer::Keep_Open);
        ASSERT_TRUE(shows(c.other, c.other_path));
        Show_File* window = Open(c.path);
        ASSERT_TRUE(window);
        window->Show_Cycle_Command->click();
        Let_Closed_Windows_Go();
        EXPECT_TRUE(shows(c.viewer, c.path)) << c.path.toStdString();
        EXPECT_FALSE(Is_Form_Loaded(c.other)) << c.path.toStdString();
        EXPECT_TRUE(Is_Form_Loaded("Show_File"));
        for (QWidget* form : Loaded_Forms()) Unload_Form(form);
        Let_Closed_Windows_Go();
    }
    // Passes only if the script ran through, with no unexpected notice.
    EXPECT_TRUE(operator_script.Done());
}

}  // namespace show_file_gtest

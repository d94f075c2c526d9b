/*
 * GoogleTest cases that drive the two archive search windows, one by work-order code and one by
 * set code, against folder trees made in a temporary folder. Each test builds its files, opens a
 * form on the tree's root with a code and the sub-folder tick, and calls the search click handler
 * directly. It then checks the recorded prompts, the found paths, the result list, and what the
 * view command hands to the viewer hook. The walk processes events while it runs, so zero-delay
 * timers set before the click fire inside it; this is how Esc, the abort button and a program exit
 * are pressed mid-walk. Gui_Test_Dir and Recording_Prompts come first in each test, so every
 * prompt the form raises lands in prompts.Messages.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include "core/archive/scrambler.h"
#include "core/common/native_paths.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/shutdown.h"
#include "gui/common/main_window_link.h"
#include "gui/common/window_helpers.h"
#include "gui/app/wiring.h"
#include "gui/stats/archive_search_forms.h"
#include "gui/viewers/line_view.h"
#include "gui/viewers/show_file.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "stats_fixtures.h"
#include "support/byte_named_files.h"
#include "support/gui_test_support.h"

namespace archive_search_forms_gtest {

namespace {

// A tree under a folder whose name holds lower-case letters, as Linux folders usually do.
class Tree {
public:
    // The root is made at once, so a tree with no files can still be opened and searched.
    Tree() { QDir().mkpath(Root()); }
    // The root sits one level below the temporary folder, so removing the QTemporaryDir removes
    // the whole tree with it.
    QString Root() const { return dir_.path() + QStringLiteral("/archive-Ward"); }
    QString Path(const QString& relative) const { return Root() + u'/' + relative; }
    // Parent folders are made first. ASSERT_TRUE in this void helper ends only File, not the
    // calling test. The default empty bytes give a zero-length file, which is enough for a search
    // that matches on names.
    void File(const QString& relative, const QByteArray& bytes = {}) const {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir dir_;
};

// Builds a two-line file: a section header and one "01 <codes>" line, each passed through
// Scramble_Line with its own number and ended with CRLF.
QByteArray Set_File(const QByteArray& codes) {
    return Scramble_Line("[028-Sets]", 50) + "\r\n" + Scramble_Line("01 " + codes, 61) + "\r\n";
}

// The form is created with new and owned by the caller. EXPECT rather than ASSERT lets the test go
// on and report its own checks if the folder cannot be selected. It is shown so that visibility
// and geometry checks mean something.
template <typename Form>
Form* Open_At(const Tree& tree, const QString& code, bool sub_folders) {
    auto* form = new Form();
    EXPECT_TRUE(form->Set_Dir1_Path(tree.Root()));
    form->Code_Text->setText(code);
    form->SubDir_Search_Check->setChecked(sub_folders);
    form->show();
    return form;
}

// Returns the list's texts in row order.
QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries.append(list->item(i)->text());
    return entries;
}

// Deferred deletes are sent explicitly and then the remaining events are processed. The five
// rounds also deliver deletes that handlers post during an earlier round.
void Let_Deferred_Deletes_Run() {
    for (int i = 0; i < 5; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

}  // namespace

// With no code the search stops at the check: the refusal prompt is recorded, and the current-file
// label is never shown.
TEST(Search_Archived_Comm, an_empty_code_is_refused) {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Tree tree;
    std::unique_ptr<Search_Archived_Comm> form(Open_At<Search_Archived_Comm>(tree, QString(), true));
    form->Search_Command_Click();
    EXPECT_EQ(prompts.Messages, QStringList(QStringLiteral("2: ") + Get_Text(204)));
    EXPECT_FALSE(form->Current_Text->isVisible());
}

TEST(Search_Archived_Comm, a_start_folder_in_small_letters_is_searched_and_view_opens_the_full_path) {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Tree tree;
    const QString long_folder = QStringLiteral("a-rather-long-folder-name-for-the-list/and-one-more");
    tree.File(long_folder + QStringLiteral("/W0815.VRK"));
    tree.File(QStringLiteral("W0815.LAV"));
    QStringList opened;
    // The hook records the viewer name and path instead of opening a window, so the view command
    // can be checked without a viewer.
    Hooks().Open_File_Viewer = [&](const QString& viewer, const QString& path, bool) { opened << viewer + u' ' + path; };

    // The code is typed in lower case, yet it matches both upper-case file names.
    std::unique_ptr<Search_Archived_Comm> form(Open_At<Search_Archived_Comm>(tree, QStringLiteral("w0815"), true));
    form->Search_Command_Click();
    EXPECT_TRUE(prompts.Messages.isEmpty());
    // The test expects the file in the deep sub-folder as the first hit, ahead of the root's own
    // file.
    ASSERT_EQ(form->Found_Files().size(), 2);
    const QString vrk = tree.Path(long_folder + QStringLiteral("/W0815.VRK"));
    EXPECT_EQ(form->Found_Files()[0], vrk);
    // The list shows "..." followed by the last 52 characters of the path; a 90-character path
    // therefore shows as 55 characters.
    EXPECT_EQ(Entries(form->Esito_List)[0], QStringLiteral("...") + vrk.right(52));
    // The whole path in the entry's tooltip, and the list scrolls sideways to the end of its entry.
    EXPECT_EQ(form->Esito_List->item(0)->toolTip(), vrk);
    // Lets the list lay out its items before their widths are measured.
    QApplication::processEvents();
    const QListWidgetItem* entry = form->Esito_List->item(0);
    const int entry_width = form->Esito_List->fontMetrics().horizontalAdvance(entry->text());
    EXPECT_GE(form->Esito_List->visualItemRect(entry).width(), entry_width);
    // A scroll range is required only when the entry is wider than the viewport, since on a wide
    // screen it may fit.
    if (entry_width > form->Esito_List->viewport()->width()) {
        EXPECT_GT(form->Esito_List->horizontalScrollBar()->maximum(), 0);
    }
    // After a search the first hit is selected and View is enabled, while Abort is greyed once the
    // walk is over.
    EXPECT_EQ(form->Esito_List->currentRow(), 0);
    EXPECT_TRUE(form->View_Command->isEnabled());
    EXPECT_FALSE(form->Abort_Command->isEnabled());

    form->View_Command_Click();
    EXPECT_EQ(opened, QStringList(QStringLiteral("Show_File ") + vrk));
}

// No file matches "W1", so the first run ends with the not-found prompt. The second run is aborted
// before it can finish and must stay silent.
TEST(Search_Archived_Comm, nothing_found_says_so_and_an_abort_does_not) {
    Gui_Test_Dir dir;
    Tree tree;
    tree.File(QStringLiteral("sub/other.VRK"));
    {
        Recording_Prompts prompts;
        std::unique_ptr<Search_Archived_Comm> form(Open_At<Search_Archived_Comm>(tree, QStringLiteral("W1"), true));
        form->Search_Command_Click();
        EXPECT_EQ(prompts.Messages, QStringList(QStringLiteral("3: ") + Get_Text(246)));
    }
    {
        Recording_Prompts prompts;
        std::unique_ptr<Search_Archived_Comm> form(Open_At<Search_Archived_Comm>(tree, QStringLiteral("W1"), true));
        // A zero-delay single shot fires on the first event-loop turn, which is inside
        // Search_Command_Click. Its context object, the button, drops the timer if the button is
        // destroyed first.
        QTimer::singleShot(0, form->Abort_Command, [&] { form->Abort_Command->click(); });
        form->Search_Command_Click();
        EXPECT_TRUE(form->Search_Aborted);
        EXPECT_TRUE(prompts.Messages.isEmpty());
    }
}

// The 200 folders make the walk long enough for Esc to arrive during it. QPointer goes null when
// the form is deleted, which shows that the close is deferred until the walk has returned.
TEST(Search_Archived_Comm, esc_during_a_walk_closes_the_window_once_the_walk_has_returned) {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Tree tree;
    for (int i = 0; i < 200; ++i) tree.File(QStringLiteral("f%1/g/X.VRK").arg(i));
    QPointer<Search_Archived_Comm> form = Open_At<Search_Archived_Comm>(tree, QStringLiteral("X"), true);
    QTimer::singleShot(0, form, [&] { Handle_Form_KeyPress(kKey_Esc, form); });
    form->Search_Command_Click();
    ASSERT_FALSE(form.isNull());  // still there when the walk returned ...
    EXPECT_TRUE(form->Search_Aborted);
    EXPECT_LT(form->Found_Files().size(), 200);
    EXPECT_TRUE(prompts.Messages.isEmpty());
    // The form only goes away once deferred deletes are delivered.
    Let_Deferred_Deletes_Run();
    EXPECT_TRUE(form.isNull());  // ... and gone after
}

// prompts.answer makes the exit question answer yes. During the walk Confirm_Shutdown returns
// false, and the main window closes only on the next event pass, with exactly one recorded prompt.
TEST(Search_Archived_Comm, exit_answered_yes_during_a_walk_ends_the_program_after_the_walk) {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    prompts.answer = true;
    QWidget main;
    main.show();
    // The bare widget is registered as the main window so that the shutdown logic has a window to
    // close.
    Register_Main_Window(&main, nullptr, nullptr);
    Tree tree;
    for (int i = 0; i < 200; ++i) tree.File(QStringLiteral("f%1/X.VRK").arg(i));
    QPointer<Search_Archived_Comm> form = Open_At<Search_Archived_Comm>(tree, QStringLiteral("X"), true);
    bool may_end_during_walk = true;
    QTimer::singleShot(0, form, [&] { may_end_during_walk = Confirm_Shutdown(); });
    form->Search_Command_Click();
    EXPECT_FALSE(may_end_during_walk);
    EXPECT_TRUE(form->Search_Aborted);
    EXPECT_TRUE(main.isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(main.isVisible());  // closed once the walk returned, without a second question
    EXPECT_EQ(prompts.Messages.size(), 1);
    // The form is not deleted by the shutdown path in this test, so it is freed by hand.
    delete form;
}

// A 12-character code is refused with the same prompt as an empty one. The full 13-character code,
// typed in lower case, is then expected to find only b/W2.VRK, even though a/W1.QD holds the same
// code.
TEST(Search_Archived_Set, an_incomplete_code_is_refused_and_a_found_file_opens) {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Tree tree;
    tree.File(QStringLiteral("a/W1.QD"), Set_File("ABC0000000001"));
    tree.File(QStringLiteral("b/W2.VRK"), Set_File("XYZ ABC0000000001"));
    QStringList opened;
    Hooks().Open_File_Viewer = [&](const QString& viewer, const QString& path, bool) { opened << viewer + u' ' + path; };

    std::unique_ptr<Search_Archived_Set> form(Open_At<Search_Archived_Set>(tree, QStringLiteral("abc000000000"), true));
    form->Search_Command_Click();
    EXPECT_EQ(prompts.Messages, QStringList(QStringLiteral("2: ") + Get_Text(204)));

    prompts.Messages.clear();
    form->Code_Text->setText(QStringLiteral("abc0000000001"));  // the box keeps capitals
    form->Search_Command_Click();
    EXPECT_TRUE(prompts.Messages.isEmpty());
    EXPECT_EQ(form->Found_File(), tree.Path(QStringLiteral("b/W2.VRK")));
    EXPECT_EQ(form->Esito_List->count(), 1);
    form->View_Command_Click();
    EXPECT_EQ(opened, QStringList(QStringLiteral("Show_File ") + tree.Path(QStringLiteral("b/W2.VRK"))));

    // A code that is in no file gives the set-specific not-found prompt.
    form->Code_Text->setText(QStringLiteral("NOTHERE000001"));
    form->Search_Command_Click();
    EXPECT_EQ(prompts.Messages, QStringList(QStringLiteral("3: ") + Get_Text(545)));
}

// The menu entry reuses the open window: a second call returns the same pointer.
TEST(Search_Archived_Comm, the_menu_shows_one_window) {
    Gui_Test_Dir dir;
    Search_Archived_Comm* first = Show_Search_Archived_Comm();
    EXPECT_EQ(Show_Search_Archived_Comm(), first);
    EXPECT_EQ(first->objectName(), QStringLiteral("Search_Archived_Comm"));
    // Freed by hand, as nothing else in the test owns it.
    delete first;
}

// The folder tree opens on the archive folder, its name in view; without an archive folder that can
// be listed, on the process's current folder.
TEST(Search_Archived_Comm, the_folder_tree_opens_on_the_archive_folder_with_its_name_in_view) {
    // Cases: an exact path, the same path with a trailing slash (normalised away), a missing
    // folder and an empty setting. Both of the last two fall back to the process's current folder.
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Tree tree;
    const QString archive = tree.Path(QStringLiteral("a-long-folder-of-the-hospital/Commesse-archive-folder"));
    QDir().mkpath(archive);
    const struct {
        QString setting;
        QString opened;
    } cases[] = {{archive, archive},
                 {archive + QStringLiteral("/"), archive},
                 {tree.Path(QStringLiteral("missing")), QDir::currentPath()},
                 {QString(), QDir::currentPath()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        // The global setting is written before the form is built, so the new form reads it.
        Commesse_Directory = c.setting;
        Search_Archived_Comm form;
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.Dir1_Path(), c.opened);
        const QTreeWidgetItem* item = form.Dir1->currentItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->toolTip(0), c.opened);
        const QRect shown = form.Dir1->visualItemRect(item);
        // The row must start at or after the left edge and end inside the viewport, so the
        // folder's name is scrolled into view.
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.left() + form.Dir1->fontMetrics().horizontalAdvance(item->text(0)),
                  form.Dir1->viewport()->width());
    }
    // The setting is global, so it is emptied to keep later tests from opening on this folder.
    Commesse_Directory.clear();
}

TEST(Search_Archived_Comm, a_deep_folder_keeps_its_whole_name_in_the_folder_tree_and_the_tree_scrolls_sideways) {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Tree tree;
    const QString deep = QStringLiteral("first-long-folder-name/second-long-folder-name");
    tree.File(deep + QStringLiteral("/X.VRK"));
    std::unique_ptr<Search_Archived_Comm> form(Open_At<Search_Archived_Comm>(tree, QStringLiteral("X"), true));
    // Selecting the deep folder expands the tree down to it; the item shows only the last path
    // component.
    ASSERT_TRUE(form->Set_Dir1_Path(tree.Path(deep)));
    QApplication::processEvents();
    const QTreeWidgetItem* item = form->Dir1->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), QStringLiteral("second-long-folder-name"));
    EXPECT_GE(form->Dir1->visualItemRect(item).width(), form->Dir1->fontMetrics().horizontalAdvance(item->text(0)));
    EXPECT_GT(form->Dir1->horizontalScrollBar()->maximum(), 0);
}

// A cycle file is written under an ordinary name and then renamed with ::rename to a byte-named
// folder, so the path reaches the forms exactly as those bytes. Native_Path compares raw bytes, so
// any lossy conversion on the way through search, file viewer and cycle viewer would fail the
// checks.
TEST(Archive_Searches, a_hit_whose_path_is_not_utf8_shows_in_the_file_viewer_and_its_cycle_in_the_cycle_viewer) {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Wire_Viewers();
    Temp_App_Dir app;
    QStringList lines = Panel_Cycle_Lines(Panel_Cycle{});
    lines << QStringLiteral("[028-Sets]") << QStringLiteral("01 ABC0000000001");
    Write_Archive_File(app, QStringLiteral("W0815.VRK"), lines);
    // A Windows-1252 folder name, as another system may have written it on a share.
    const QByteArray archive = Native_Path(app.Path(QStringLiteral("archive")));
    const QByteArray folder = archive + "/d\xE9p";
    const QByteArray file = folder + "/W0815.VRK";
    Byte_Named_Files made;
    ASSERT_TRUE(made.Folder(folder));
    made.Made(file);
    // POSIX rename returns 0 on success.
    ASSERT_EQ(::rename((archive + "/W0815.VRK").constData(), file.constData()), 0);

    // The lambda takes the common base class and a getter, because the work-order form reports
    // hits as a list and the set form as a single path.
    const auto view_and_visualize = [&](Archive_Search_Form& form, const QString& code,
                                        const std::function<QString()>& found) {
        ASSERT_TRUE(form.Set_Dir1_Path(app.Path(QStringLiteral("archive"))));
        form.Code_Text->setText(code);
        form.SubDir_Search_Check->setChecked(true);
        form.show();
        form.Search_Command_Click();
        ASSERT_EQ(Native_Path(found()), file) << qPrintable(code);
        form.View_Command_Click();
        // The view command opens the file viewer; Find_Form then returns that open window, and
        // Result_Code 0 with the first line matching shows the file was read.
        auto* shown = qobject_cast<Show_File*>(Find_Form(kFile_Viewer));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Result_Code, 0);
        EXPECT_EQ(shown->RichTextBox1->Plain_Text().split(u'\n').value(0), lines[0]);
        // From the file viewer the cycle viewer is opened on the same file, and its stored path
        // must still be the original bytes.
        shown->Show_Cycle_Command_Click();
        auto* viewer = qobject_cast<Graph*>(Find_Form(kSterilizer_Viewer));
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->Result_Code, 0);
        EXPECT_EQ(Native_Path(viewer->Cycle().Path), file);
        EXPECT_TRUE(prompts.Messages.isEmpty()) << qPrintable(prompts.Messages.join(u'\n'));
    };
    Search_Archived_Comm by_work_order;
    view_and_visualize(by_work_order, QStringLiteral("W0815"), [&] { return by_work_order.Found_Files().value(0); });
    Search_Archived_Set by_set;
    view_and_visualize(by_set, QStringLiteral("ABC0000000001"), [&] { return by_set.Found_File(); });
}

}  // namespace archive_search_forms_gtest

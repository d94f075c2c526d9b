/*
 * Checks the printers window that Show_Select_Printers opens. It has three combo lists, each a
 * none entry followed by the installed printers, preselected from Text_Printer,
 * Small_BarCode_Printer and Large_BarCode_Printer. Each test writes PREFERENCES.INI in a test
 * folder and loads it, opens the window over a fake printer list, and acts through OK, Exit or
 * Esc. It then compares the globals, the recorded prompts and the file bytes. OK must rewrite only
 * the three printer sections, keep every other section, and leave the window open whenever it
 * returns 1.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

#include "core/common/code_page.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/common/window_helpers.h"
#include "gui/settings/select_printers.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace select_printers_test {

namespace {

// Installed printer names; entry i here is combo index i + 1, after the none entry.
const QStringList kInstalled = {QStringLiteral("Printer A"), QStringLiteral("Printer B"),
                                QStringLiteral("Zebra Small")};

// Expected file bytes: each line converted by To_Ansi and ended with CR LF, because the
// preferences file is compared byte for byte.
QByteArray File_Of(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += To_Ansi(line) + "\r\n";
    return bytes;
}

// A printers window over the given installed printers, shown as the menu opens it.
SelectPrinters* Open_Window(const QStringList& installed) {
    // Static, so the provider outlives the call while the window lists its printers. It is reset
    // first, so the old provider is gone before the new one is built.
    static std::unique_ptr<Pdf_Printer_Provider> printers;
    printers.reset();
    printers = std::make_unique<Pdf_Printer_Provider>(installed, QDir::tempPath());
    return Show_Select_Printers();
}

QStringList Entries(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    return entries;
}

}  // namespace

class SelectPrintersTest : public QObject {
    Q_OBJECT

private slots:
    void the_lists_hold_no_printer_then_every_installed_printer();
    void ok_writes_the_choice_and_keeps_every_other_section();
    void a_text_printer_that_has_gone_away_is_stored_as_none();
    void a_label_printer_that_is_not_listed_keeps_its_stored_name();
    void cancel_or_esc_change_nothing();
    void a_malformed_preferences_file_is_reported_and_kept();
    void a_missing_preferences_file_is_reported_and_written_anew();
    void a_failed_write_is_reported_and_the_window_stays_open();
    void the_menu_shows_the_window_already_open();
};

void SelectPrintersTest::the_lists_hold_no_printer_then_every_installed_printer() {
    Gui_Test_Dir dir;
    Text_Printer = QStringLiteral("Printer B");
    SelectPrinters* window = Open_Window(kInstalled);
    const QStringList expected = QStringList{Get_Text(188)} + kInstalled;
    QCOMPARE(Entries(window->Text_Printer_Combo), expected);
    QCOMPARE(Entries(window->Small_BarCode_Printer_Combo), expected);
    QCOMPARE(Entries(window->Large_BarCode_Printer_Combo), expected);
    // Printer B is the second installed printer, so its index is 2. The label lists stay at none
    // and are disabled, while the text printer frame is enabled.
    QCOMPARE(window->Text_Printer_Combo->currentIndex(), 2);
    QCOMPARE(window->Small_BarCode_Printer_Combo->currentIndex(), 0);
    QVERIFY(window->Text_Printer_Frame->isEnabled());
    QVERIFY(!window->Small_BarCode_Printer_Combo->isEnabled());
    QVERIFY(!window->Large_BarCode_Printer_Combo->isEnabled());
    QCOMPARE(window->windowTitle(), Get_Text(184));

    // Unloading the first window lets the next Show_Select_Printers build a new one over no
    // printers, leaving only the none entry.
    Unload_Form(window);
    SelectPrinters* empty = Open_Window({});
    QCOMPARE(Entries(empty->Text_Printer_Combo), QStringList{Get_Text(188)});
}

void SelectPrintersTest::ok_writes_the_choice_and_keeps_every_other_section() {
    Gui_Test_Dir dir;
    dir.Write_Lines(QStringLiteral("PREFERENCES.INI"),
                    {"[Other]", "x", "[Text Printer]", "Printer A", "[Small BarCode Printer]", "Zebra Small",
                     "[Large BarCode Printer]"});
    QCOMPARE(Load_Preferences(), 0);
    SelectPrinters* window = Open_Window(kInstalled);
    QCOMPARE(window->Text_Printer_Combo->currentText(), QStringLiteral("Printer A"));
    QCOMPARE(window->Small_BarCode_Printer_Combo->currentText(), QStringLiteral("Zebra Small"));
    window->Text_Printer_Combo->setCurrentIndex(2);
    Recording_Prompts prompts;
    window->Ok_Command->click();
    QCOMPARE(prompts.Messages, QStringList());
    QCOMPARE(Text_Printer, QStringLiteral("Printer B"));
    // Each written section ends with an empty line, [Other] keeps its place and content, and an
    // empty section is written as its header plus a blank line.
    QCOMPARE(dir.Read(QStringLiteral("PREFERENCES.INI")),
             File_Of({"[Other]", "x", "", "[Text Printer]", "Printer B", "", "[Small BarCode Printer]",
                      "Zebra Small", "", "[Large BarCode Printer]", ""}));
    // A successful OK closes the window.
    QVERIFY(!Is_Form_Loaded(QStringLiteral("SelectPrinters")));
}

void SelectPrintersTest::a_text_printer_that_has_gone_away_is_stored_as_none() {
    Gui_Test_Dir dir;
    dir.Write_Lines(QStringLiteral("PREFERENCES.INI"), {"[Text Printer]", "Old Laser"});
    QCOMPARE(Load_Preferences(), 0);
    SelectPrinters* window = Open_Window(kInstalled);
    // A stored name that is not installed selects none. OK then stores an empty Text_Printer and
    // writes all three sections, each empty.
    QCOMPARE(window->Text_Printer_Combo->currentIndex(), 0);
    Recording_Prompts prompts;
    QCOMPARE(window->Ok_Command_Click(), 0);
    QCOMPARE(Text_Printer, QString());
    QCOMPARE(dir.Read(QStringLiteral("PREFERENCES.INI")),
             File_Of({"[Text Printer]", "", "[Small BarCode Printer]", "", "[Large BarCode Printer]", ""}));
}

void SelectPrintersTest::a_label_printer_that_is_not_listed_keeps_its_stored_name() {
    Gui_Test_Dir dir;
    dir.Write_Lines(QStringLiteral("PREFERENCES.INI"),
                    {"[Text Printer]", "Printer A", "[Small BarCode Printer]", "Zebra Small",
                     "[Large BarCode Printer]", "Zebra Large"});
    QCOMPARE(Load_Preferences(), 0);
    // The label printers are switched off at the moment: neither is listed.
    SelectPrinters* window = Open_Window({QStringLiteral("Printer A")});
    QCOMPARE(window->Large_BarCode_Printer_Combo->currentIndex(), 0);
    Recording_Prompts prompts;
    QCOMPARE(window->Ok_Command_Click(), 0);
    // Label printers that are not listed keep their stored names, unlike the text printer in the
    // test before.
    QCOMPARE(Small_BarCode_Printer, QStringLiteral("Zebra Small"));
    QCOMPARE(Large_BarCode_Printer, QStringLiteral("Zebra Large"));
    QCOMPARE(dir.Read(QStringLiteral("PREFERENCES.INI")),
             File_Of({"[Text Printer]", "Printer A", "", "[Small BarCode Printer]", "Zebra Small", "",
                      "[Large BarCode Printer]", "Zebra Large", ""}));
}

void SelectPrintersTest::cancel_or_esc_change_nothing() {
    // Runs once with the Exit button and once with Esc sent to the focused list.
    for (const bool esc : {false, true}) {
        Gui_Test_Dir dir;
        const QStringList file = {"[Text Printer]", "Printer A"};
        dir.Write_Lines(QStringLiteral("PREFERENCES.INI"), file);
        QCOMPARE(Load_Preferences(), 0);
        SelectPrinters* window = Open_Window(kInstalled);
        // Waits until the window is active before sending keys to it.
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->Text_Printer_Combo->setCurrentIndex(2);
        if (esc) {
            window->Text_Printer_Combo->setFocus();
            QTest::keyClick(window->Text_Printer_Combo, Qt::Key_Escape);
        } else {
            window->Exit_Command->click();
        }
        QVERIFY(!Is_Form_Loaded(QStringLiteral("SelectPrinters")));
        QCOMPARE(Text_Printer, QStringLiteral("Printer A"));
        // The changed index is dropped: the global and the file stay as they were, and the window
        // is unloaded.
        QCOMPARE(dir.Read(QStringLiteral("PREFERENCES.INI")), File_Of(file));
    }
}

void SelectPrintersTest::a_malformed_preferences_file_is_reported_and_kept() {
    Gui_Test_Dir dir;
    // A line before the first section: the settings table reads the file only in part.
    const QStringList file = {"stray line", "[Other]", "x", "[Text Printer]", "Printer A"};
    dir.Write_Lines(QStringLiteral("PREFERENCES.INI"), file);
    Text_Printer = QStringLiteral("Printer A");
    SelectPrinters* window = Open_Window(kInstalled);
    window->Text_Printer_Combo->setCurrentIndex(2);
    Recording_Prompts prompts;
    // OK returns 1 and shows text 211 with the file path after a "1: " prefix. The file stays byte
    // for byte as it was and the window stays open, but Text_Printer already holds the new choice.
    QCOMPARE(window->Ok_Command_Click(), 1);
    QCOMPARE(prompts.Messages, QStringList{QStringLiteral("1: ") + Get_Text(211) + u' ' + App_Dir + "PREFERENCES.INI"});
    QCOMPARE(dir.Read(QStringLiteral("PREFERENCES.INI")), File_Of(file));
    QVERIFY(Is_Form_Loaded(QStringLiteral("SelectPrinters")));
    QCOMPARE(Text_Printer, QStringLiteral("Printer B"));
}

void SelectPrintersTest::a_missing_preferences_file_is_reported_and_written_anew() {
    Gui_Test_Dir dir;
    Small_BarCode_Printer = QStringLiteral("Zebra Small");
    SelectPrinters* window = Open_Window(kInstalled);
    window->Text_Printer_Combo->setCurrentIndex(1);
    Recording_Prompts prompts;
    QCOMPARE(window->Ok_Command_Click(), 0);
    // A missing file gives the same text 211 message, yet OK returns 0 and writes all three
    // sections, with the small label printer taken from its global.
    QCOMPARE(prompts.Messages, QStringList{QStringLiteral("1: ") + Get_Text(211) + u' ' + App_Dir + "PREFERENCES.INI"});
    QCOMPARE(dir.Read(QStringLiteral("PREFERENCES.INI")),
             File_Of({"[Text Printer]", "Printer A", "", "[Small BarCode Printer]", "Zebra Small", "",
                      "[Large BarCode Printer]", ""}));
}

void SelectPrintersTest::a_failed_write_is_reported_and_the_window_stays_open() {
    Gui_Test_Dir dir;
    // App_Dir points into a folder that does not exist, so the preferences file cannot be written
    // there.
    App_Dir = dir.Path(QStringLiteral("missing/"));
    SelectPrinters* window = Open_Window(kInstalled);
    window->Text_Printer_Combo->setCurrentIndex(1);
    Recording_Prompts prompts;
    QCOMPARE(window->Ok_Command_Click(), 1);
    // Two messages, the second being a "1: " line with text after it. The window stays open while
    // Text_Printer holds the choice made at index 1.
    QCOMPARE(prompts.Messages.size(), 2);
    QVERIFY(prompts.Messages[1].startsWith(QStringLiteral("1: ")));
    QVERIFY(prompts.Messages[1].size() > 3);
    QVERIFY(Is_Form_Loaded(QStringLiteral("SelectPrinters")));
    QCOMPARE(Text_Printer, QStringLiteral("Printer A"));
}

void SelectPrintersTest::the_menu_shows_the_window_already_open() {
    Gui_Test_Dir dir;
    SelectPrinters* first = Open_Window(kInstalled);
    // Showing again returns the window that is already open instead of building a second one.
    QCOMPARE(Show_Select_Printers(), first);
}

// Registers the class with the shared Qt Test program under the name "select_printers".
VORANDEL_QT_TEST(SelectPrintersTest, "select_printers")

}  // namespace select_printers_test

#include "select_printers_test.moc"

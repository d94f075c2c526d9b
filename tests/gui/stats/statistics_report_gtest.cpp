#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>

#include "core/common/formats.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/printing/print_surface.h"
#include "gui/stats/statistics_form.h"
#include "gui/stats/statistics_report.h"
#include "support/gui_test_support.h"
#include "support/pdf_files.h"

namespace statistics_report_gtest {

namespace {

const QString kQueue = QStringLiteral("Vorandel PDF");

QStringList Texts(const QList<Pdf_Word>& words, int page = 0) {
    QStringList texts;
    for (const Pdf_Word& word : words)
        if (page == 0 || word.Page == page) texts << word.Text;
    return texts;
}

// A line of words, as one text.
QString Line_Of(const QList<Pdf_Word>& words, const Pdf_Word& first) {
    QStringList texts;
    for (const Pdf_Word& word : Words_Near(words, first.Page, first.Top)) texts << word.Text;
    return texts.join(u' ');
}

Statistics_Grid Grid_With(Statistics_Grid_Kind kind, int entries, const QString& key) {
    Statistics_Grid grid = Init_Statistics_Grid(kind, Statistics_Family::Sterilizers);
    grid.Rows.clear();
    for (int i = 0; i < entries; ++i) grid.Rows << Grid_Row{Grid_Row_Kind::Entry, {key + QString::number(i), "M", "1"}};
    grid.Rows << Grid_Row{Grid_Row_Kind::Total, {key, Total_Word(), QString::number(entries)}};
    return grid;
}

class Statistics_Report_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        Set_Decimal_Separator(QStringLiteral("."));
        Text_Printer = kQueue;
    }
    QString Output() const { return printers.Output(kQueue); }

    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Pdf_Printer_Provider printers{{kQueue}, dir.Path(QString())};
};

}  // namespace

TEST_F(Statistics_Report_Test, no_work_order_prints_one_page_without_grids) {
    Statistics_Form form(Statistics_Family::Sterilizers);
    ASSERT_EQ(form.Results_Count_Text->text(), QStringLiteral("0"));
    form.Print_Command_Click();
    EXPECT_TRUE(prompts.Messages.isEmpty());  // the report ends silently
    EXPECT_EQ(prompts.Progress_Open, 0);
    ASSERT_EQ(Pdf_Page_Count(Output()), 1);
    const QList<Pdf_Word> words = Read_Pdf_Words(Output());
    const Pdf_Word header = Find_Word(words, QStringLiteral("Vorandel"));
    const Pdf_Word title = Find_Word(words, QStringLiteral("Sterilizers"));
    const Pdf_Word caption = Find_Word(words, QStringLiteral("Criterion"));
    const Pdf_Word count = Find_Word(words, QStringLiteral("found:"));
    const Pdf_Word footer = Find_Word(words, QStringLiteral("Pag."));
    for (const Pdf_Word& word : {header, title, caption, count, footer}) ASSERT_EQ(word.Page, 1);
    EXPECT_LT(header.Top, title.Top);
    EXPECT_NEAR(title.Top, 30, 2);
    EXPECT_LT(title.Top, caption.Top);
    EXPECT_LT(caption.Top, count.Top);
    EXPECT_LT(count.Top, footer.Top);
    EXPECT_EQ(Line_Of(words, count), QStringLiteral("Work orders found: 0"));
    EXPECT_EQ(Line_Of(words, footer), QStringLiteral("Pag. 1"));
    EXPECT_FALSE(Texts(words).contains(QStringLiteral("Tmin")));
    EXPECT_FALSE(Texts(words).contains(QStringLiteral("Alarms")));
}

// Date boxes left empty show their mask on the window; the printout says no date was chosen, as it
// does for the other criteria, and its title names no dates.
TEST_F(Statistics_Report_Test, empty_criteria_print_dashes_and_no_date_masks) {
    for (const Statistics_Family family : {Statistics_Family::Sterilizers, Statistics_Family::Washers}) {
        Statistics_Form form(family);
        ASSERT_TRUE(form.Inizio_Data_Text->displayText().contains(u'_'));
        form.Print_Command_Click();
        const QList<Pdf_Word> words = Read_Pdf_Words(Output());
        const bool washers = family == Statistics_Family::Washers;
        EXPECT_EQ(Texts(words).count(QStringLiteral("-")), washers ? 21 : 18);
        const Pdf_Word dates = Find_Word(words, QStringLiteral("From:"));
        ASSERT_EQ(dates.Page, 1);
        EXPECT_EQ(Line_Of(words, dates), Get_Text(washers ? 349 : 329) + QStringLiteral(": From: - - - To: - - -"));
        EXPECT_NEAR(dates.Left, 85, 1);
        EXPECT_FALSE(Texts(words).join(u' ').contains(u'_'));
        EXPECT_EQ(Pdf_Title(Output()), Strip_Ampersands(Get_Text(washers ? 179.5 : 178.5)));
    }
    // One date chosen: it is printed and named in the title, the other is not.
    Statistics_Form form(Statistics_Family::Sterilizers);
    form.Fine_Data_Text->setText(QStringLiteral("28/02/2026"));
    const QString end = form.Fine_Data_Text->displayText();  // with the locale's separator
    ASSERT_TRUE(end.startsWith(QStringLiteral("28"))) << end.toStdString();
    form.Print_Command_Click();
    const QList<Pdf_Word> words = Read_Pdf_Words(Output());
    EXPECT_EQ(Line_Of(words, Find_Word(words, QStringLiteral("From:"))), Get_Text(329) + QStringLiteral(": From: - - - To: ") + end);
    const QString title = Pdf_Title(Output());
    EXPECT_TRUE(title.startsWith(Strip_Ampersands(Get_Text(178.5)) + QStringLiteral(" - - - - 28"))) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral("2026"))) << title.toStdString();
}

TEST_F(Statistics_Report_Test, criteria_print_as_the_window_holds_them) {
    Statistics_Form form(Statistics_Family::Washers);
    form.Macchine_Combo->setEditText(QStringLiteral("Washer One"));
    form.Operatore_Text->setText(QStringLiteral("Piet"));
    form.Temp_Disinfezione_Text->setText(QStringLiteral("90"));
    form.Inizio_Data_Text->setText(QStringLiteral("01/02/2026"));
    form.Print_Command_Click();
    const QList<Pdf_Word> words = Read_Pdf_Words(Output());
    EXPECT_EQ(Line_Of(words, Find_Word(words, QStringLiteral("One"))), QStringLiteral("Instrument washer: Washer One"));
    EXPECT_EQ(Line_Of(words, Find_Word(words, QStringLiteral("Piet"))), QStringLiteral("Machine operator: Piet"));
    EXPECT_EQ(Line_Of(words, Find_Word(words, QStringLiteral("90"))), QStringLiteral("Disinfecting temperature: 90 °C"));
    EXPECT_TRUE(Texts(words).contains(QStringLiteral("01/02/2026")));
}

TEST_F(Statistics_Report_Test, a_grid_title_too_close_to_the_bottom_starts_a_new_page) {
    // The cycle grid grows until the alarm grid's title no longer fits on the first page.
    const auto print = [&](int cycle_rows) {
        Statistics_Report report;
        report.Results_Count = QStringLiteral("3");
        report.Grids = {Grid_With(Statistics_Grid_Kind::Cycles, cycle_rows, QStringLiteral("C")),
                        Grid_With(Statistics_Grid_Kind::Results, 1, QStringLiteral("LASTRESULT")),
                        Grid_With(Statistics_Grid_Kind::Alarms, 1, QStringLiteral("A"))};
        EXPECT_EQ(Print_Statistics_Report(report), 0);
        return Read_Pdf_Words(Output());
    };
    int low = 1, high = 60;  // the alarm title on page 1 at `low`, on a later page at `high`
    ASSERT_EQ(Find_Word(print(low), QStringLiteral("Alarms")).Page, 1);
    ASSERT_GE(Find_Word(print(high), QStringLiteral("Alarms")).Page, 2);
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (Find_Word(print(middle), QStringLiteral("Alarms")).Page == 1 ? low : high) = middle;
    }
    const QList<Pdf_Word> before = print(low);
    const QList<Pdf_Word> after = print(high);
    double bottom = 0;
    {
        Pdf_Printer probe(dir.Path(QStringLiteral("probe.pdf")));
        Print_Surface page;
        ASSERT_EQ(page.Setup_Printer_Page(probe.printer), 0);
        bottom = page.Bottom();
    }
    // On page 1 the title started at least 40 mm above the bottom (its top a line below the point
    // tested); one row more and the results grid still ends on page 1 while the title moves on.
    EXPECT_LE(Find_Word(before, QStringLiteral("Alarms")).Top, bottom - 40 + 8);
    const Pdf_Word last_row = Find_Word(after, QStringLiteral("LASTRESULT"));
    EXPECT_EQ(last_row.Page, 1);
    EXPECT_GT(last_row.Top + 4 + 10, bottom - 40);
    const Pdf_Word moved = Find_Word(after, QStringLiteral("Alarms"));
    EXPECT_EQ(moved.Page, 2);
    const Pdf_Word header = Find_Word(after, QStringLiteral("Vorandel"), 2);
    EXPECT_EQ(header.Page, 2);
    EXPECT_LT(header.Top, moved.Top);
    EXPECT_LT(moved.Top, 40);
    EXPECT_EQ(Find_Word(after, QStringLiteral("Pag."), 1).Page, 1);
}

TEST_F(Statistics_Report_Test, a_printer_failure_inside_a_grid_shows_text_232_and_abandons_the_document) {
    printers.Make_Printer = [] { return std::make_unique<Paper_Out_Printer>(1); };
    Statistics_Report report;
    report.Results_Count = QStringLiteral("100");
    report.Grids = {Grid_With(Statistics_Grid_Kind::Cycles, 100, QStringLiteral("C"))};
    EXPECT_EQ(Print_Statistics_Report(report), 1);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].startsWith(QStringLiteral("1: ") + Get_Text(232) + QStringLiteral(" '")));
    EXPECT_TRUE(prompts.Messages[0].endsWith(u'\''));
    EXPECT_EQ(prompts.Progress_Open, 0);
    EXPECT_FALSE(QFile::exists(Output()));
}

TEST_F(Statistics_Report_Test, without_the_printer_text_230_and_nothing_printed) {
    Text_Printer = QStringLiteral("Gone");
    Statistics_Report report;
    report.Results_Count = QStringLiteral("0");
    EXPECT_EQ(Print_Statistics_Report(report), 1);
    EXPECT_EQ(prompts.Messages, QStringList(QStringLiteral("1: ") + Get_Text(230)));
    EXPECT_TRUE(prompts.Progress_Windows.isEmpty());
}

TEST_F(Statistics_Report_Test, total_rows_print_by_their_kind_not_their_text) {
    Statistics_Grid grid = Grid_With(Statistics_Grid_Kind::Alarms, 1, QStringLiteral("A"));
    grid.Rows.insert(0, Grid_Row{Grid_Row_Kind::Entry, {"B", Total_Word(), "2"}});  // a machine named TOTAL
    const Print_Grid_Source source = Grid_Print_Source(grid);
    EXPECT_EQ(source.Name, QStringLiteral("Allarmi_Grid"));
    EXPECT_EQ(source.Total_Rows, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(source.Column_Alignments, (std::vector<int>{0, 0, kAlign_Right}));
}

}  // namespace statistics_report_gtest

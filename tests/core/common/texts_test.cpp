/*
 * Checks the numbered text table and its lookups: how a text number and a language make one
 * identifier, that every number and every n.5 in range has a text in each language, that lookups
 * follow the global `Language`, and that the table's rows carry distinct identifiers. It also
 * scans the program's sources for the text numbers they use and looks each one up in every
 * language, then checks that the sterilizer and washer event tables give no empty text and none
 * starting with '.'.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include "core/archive/event_texts.h"
#include "core/common/texts.h"
#include "support/temp_app_dir.h"

namespace texts_test {

// The expected values read as ten times the number plus the language: 385.5 in language 4 gives
// 3855 + 4 = 3859, and 1 in language 0 gives 10. The loop asserts that any fraction is taken as
// .5, so 402.75 and 402.5 share an identifier.
TEST(Texts, identifier_rule) {
    EXPECT_EQ(Text_Identifier(568, 1), 5681);
    EXPECT_EQ(Text_Identifier(385.5, 4), 3859);
    EXPECT_EQ(Text_Identifier(1, 0), 10);
    EXPECT_EQ(Text_Identifier(615, 3), 6153);
    for (int language = 0; language < kLanguage_Count; ++language)
        EXPECT_EQ(Text_Identifier(402.75, language), Text_Identifier(402.5, language));
}

// Whole numbers run from 1 to 616, but the n.5 texts only up to 614.5, so 615.5 and 616.5 are not
// expected to exist.
TEST(Texts, every_language_has_a_text_for_every_number) {
    for (int language = 0; language < kLanguage_Count; ++language) {
        for (int n = 1; n <= 616; ++n) {
            EXPECT_FALSE(Get_Text_In(n, language).isEmpty()) << n << " in language " << language;
            if (n < 615) {
                EXPECT_FALSE(Get_Text_In(n + 0.5, language).isEmpty()) << n << ".5 in " << language;
            }
        }
    }
}

// `Get_Text` reads the language from the global `Language`, so each check sets it first; number 4
// is the one text the test expects to read the same in every language.
TEST(Texts, lookups_follow_the_language) {
    Temp_App_Dir dir;  // resets Language afterwards
    Language = 1;
    EXPECT_EQ(Get_Text(568), QStringLiteral("Confirm exit?"));
    EXPECT_EQ(Get_Text(178), QStringLiteral("&Visualize Cycle"));
    EXPECT_EQ(Get_Text(178.5), QStringLiteral("Statistics &Sterilizers"));
    EXPECT_EQ(Get_Text(402.75), Get_Text(402.5));
    for (int language = 0; language < kLanguage_Count; ++language) {
        Language = static_cast<uint8_t>(language);
        EXPECT_EQ(Get_Text(4), QStringLiteral("Vorandel 5.0 KX"));
    }
    Language = 0;
    EXPECT_EQ(Get_Text(347), QStringLiteral("Dati Ciclo"));
    EXPECT_EQ(Get_Text(394.5), QStringLiteral("Totale"));
    Language = 4;
    EXPECT_EQ(Get_Text(385.5), QStringLiteral("Sterilisatie Cycles"));
}

// A number past the table's end and a negative one must both come back empty.
TEST(Texts, a_number_outside_the_table_gives_an_empty_text) {
    EXPECT_TRUE(Get_Text(9999).isEmpty());
    EXPECT_TRUE(Get_Text(-3).isEmpty());
}

// Row 0 is skipped as the table's header, and blank first cells are passed over. Identifiers are
// compared in language 0 only, so two numbers that round to the same n or n.5 are reported as a
// clash.
TEST(Texts, every_row_has_a_number_of_the_table_s_form_and_an_identifier_of_its_own) {
    QFile table(QStringLiteral(":/texts.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    static const QRegularExpression form(QStringLiteral(R"(^\d+(\.5)?$)"));
    QMap<int, QString> rows;  // identifier in the first language -> number
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (qsizetype row = 1; row < lines.size(); ++row) {
        const QString number = QString::fromUtf8(lines[row].split('\t').first()).trimmed();
        if (number.isEmpty()) continue;
        EXPECT_TRUE(form.match(number).hasMatch()) << "row " << row + 1 << ": " << number.toStdString();
        const int id = Text_Identifier(number.toDouble(), 0);
        EXPECT_FALSE(rows.contains(id)) << number.toStdString() << " and " << rows.value(id).toStdString()
                                        << " share one identifier";
        rows.insert(id, number);
    }
    // The lower bound keeps an empty or truncated resource from passing every check without
    // looking at a single row.
    EXPECT_GT(rows.size(), 1000);
}

namespace {

// Every text number written in the program's sources: the first argument of the text lookups and
// of the helpers that look a text up by its number, written there or kept in a constant of the
// same file, and every constant named as a text's number (k..._Text).
QSet<QString> Text_Numbers_In_Sources() {
    // Captures the first argument of a lookup or of a helper that takes a text number, either a
    // decimal literal or a `k`-prefixed name, followed by a comma or a closing parenthesis.
    static const QRegularExpression call(QStringLiteral(
        R"(\b(?:Get_Text|Get_Text_In|Label|Labelled|Open_Download_Progress|Show_Work_Order_Notice)\(\s*(\d+(?:\.\d+)?|k\w+)\s*[,)])"));
    static const QRegularExpression constant(
        QStringLiteral(R"(\bconstexpr\s+(?:double|float|int)\s+(k\w+)\s*=\s*(\d+(?:\.\d+)?)\s*;)"));
    QSet<QString> numbers;
    QDirIterator files(QStringLiteral(VORANDEL_TEST_DATA "/../../src"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString source = QString::fromUtf8(file.readAll());
        // Constants are kept per file, so a name used in a call is resolved only against the
        // `constexpr` values of that same file.
        QHash<QString, QString> constants;
        for (const QRegularExpressionMatch& match : constant.globalMatch(source)) {
            const QString name = match.captured(1);
            constants.insert(name, match.captured(2));
            if (name.endsWith(QLatin1String("_Text"))) numbers.insert(match.captured(2));
        }
        for (const QRegularExpressionMatch& match : call.globalMatch(source)) {
            const QString argument = match.captured(1);
            // A leading digit marks a literal; a name with no constant in its file is dropped.
            if (argument.front().isDigit()) numbers.insert(argument);
            else if (constants.contains(argument)) numbers.insert(constants.value(argument));
        }
    }
    return numbers;
}

}  // namespace

TEST(Texts, every_text_number_the_program_uses_is_a_real_text_in_all_five_languages) {
    const QSet<QString> numbers = Text_Numbers_In_Sources();
    // The two asserts show the scan really read the sources and followed a constant, since 689.5
    // reaches the set only that way.
    ASSERT_GT(numbers.size(), 50);  // the scan found the sources
    ASSERT_TRUE(numbers.contains(QStringLiteral("689.5")));  // and the numbers kept in constants
    static const QRegularExpression form(QStringLiteral(R"(^\d+(\.5)?$)"));
    for (const QString& number : numbers) {
        // Any other fraction looks up the n.5 text: another text's.
        EXPECT_TRUE(form.match(number).hasMatch()) << number.toStdString() << " is neither whole nor n.5";
        for (int language = 0; language < kLanguage_Count; ++language) {
            const QString text = Get_Text_In(number.toDouble(), language);
            // A text made of a single '.' fails, and so does an empty one.
            EXPECT_NE(text, QStringLiteral(".")) << number.toStdString() << " in language " << language;
            EXPECT_FALSE(text.isEmpty()) << number.toStdString() << " in language " << language;
        }
    }
}

TEST(Texts, every_event_text_of_the_tables_is_a_real_text_in_all_five_languages) {
    Temp_App_Dir dir;  // resets Language afterwards
    for (int language = 0; language < kLanguage_Count; ++language) {
        Language = static_cast<uint8_t>(language);
        // Event codes 0 to 300 are tried through both the sterilizer and the washer tables in each
        // language.
        for (int32_t code = 0; code <= 300; ++code)
            for (const QString& text : {Sterilizer_Event_Text(code), Washer_Event_Text(code)}) {
                EXPECT_FALSE(text.startsWith(u'.')) << code << " in language " << language;
                EXPECT_FALSE(text.isEmpty()) << code << " in language " << language;
            }
    }
}

}  // namespace texts_test

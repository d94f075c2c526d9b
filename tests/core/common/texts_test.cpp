#include <gtest/gtest.h>

#include "core/common/texts.h"
#include "support/temp_app_dir.h"

TEST(Texts, identifier_rule) {
    EXPECT_EQ(Text_Identifier(568, 1), 5681);
    EXPECT_EQ(Text_Identifier(385.5, 4), 3859);
    EXPECT_EQ(Text_Identifier(1, 0), 10);
    EXPECT_EQ(Text_Identifier(615, 3), 6153);
    for (int language = 0; language < kLanguage_Count; ++language)
        EXPECT_EQ(Text_Identifier(402.75, language), Text_Identifier(402.5, language));
}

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

TEST(Texts, a_number_outside_the_table_gives_an_empty_text) {
    EXPECT_TRUE(Get_Text(9999).isEmpty());
    EXPECT_TRUE(Get_Text(-3).isEmpty());
}

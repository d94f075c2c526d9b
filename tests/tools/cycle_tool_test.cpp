// vorandel-cycle prints what the viewers' readers read from a cycle file.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "core/archive/archive_writer.h"
#include "support/golden_files.h"
#include "support/temp_app_dir.h"

namespace {

// Runs the tool; its JSON and exit code.
QJsonObject Run_Tool(const QStringList& arguments, int* exit_code = nullptr) {
    QProcess tool;
    tool.start(QStringLiteral(VORANDEL_CYCLE), arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    if (exit_code) *exit_code = tool.exitCode();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(tool.readAllStandardOutput(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

QString Path_Of(const QJsonObject& json, const QString& path) {
    QJsonValue value = json;
    for (const QString& key : path.split(u'.')) value = value.toObject().value(key);
    return value.isString() ? value.toString() : value.toVariant().toString();
}

}  // namespace

TEST(Cycle_Tool, prints_the_golden_downloads_as_the_readers_read_them) {
    Temp_App_Dir app;
    struct Case {
        const char* golden;
        const char* file;
        std::vector<std::pair<const char*, const char*>> values;
    } cases[] = {
        {"panel_sterilizer_cycle.txt", "ZZ0200001.VRK",
         {{"kind", "sterilizer"}, {"outcome", "read"}, {"File_Kind", "2"}, {"header.Cycle_Machine", "F002"},
          {"header.Cycle_Date", "15/03/24"}, {"header.Cycle_Start_Time", "08:00:10"}, {"Sample_Count", "101"},
          {"channels.Tc_Values.first", "62"}, {"channels.Tc_Values.last", "87"}, {"event_lines", "11"},
          {"report.Work_Order", "ZZ0200001"}, {"report.Cycle_Number", "001"}, {"report.Tc_Start", "134.4°C"}, {"report.Start_Time", "08:00:55"}}},
        {"pcd_sterilizer_cycle.txt", "AB12.VRK",
         {{"File_Kind", "1"}, {"header.Cycle_Machine", "F001"}, {"Sample_Count", "101"}, {"event_lines", "0"},
          {"report.Tr_Start", "N.A."}, {"report.F0", "N.A."}}},
        {"washer_cycle.txt", "W0100001.LAV",
         {{"kind", "washer"}, {"outcome", "read"}, {"header.Cycle_Machine", "W001"}, {"header.Cycle_Date", "15/03/24"},
          {"header.Cycle_Stop_Time", "08:01:50"}, {"header.Cycle_A0_Control", "474"}, {"header.Has_Pressures", "true"},
          {"Sample_Count", "100"}, {"channels.Tank_Temp_Values.first", "35"},
          {"channels.Conductivity_Values.last", "180"}, {"event_lines", "6"}}},
    };
    for (const Case& c : cases) {
        app.Write(QLatin1String(c.file), Encode_Blocks({Archive_Block{Read_Golden_Lines(QLatin1String(c.golden))}}));
        int exit_code = -1;
        const QJsonObject json = Run_Tool({app.Path(QLatin1String(c.file))}, &exit_code);
        EXPECT_EQ(exit_code, 0) << c.golden;
        for (const auto& [path, value] : c.values)
            EXPECT_EQ(Path_Of(json, QLatin1String(path)), QString::fromUtf8(value)) << c.golden << " " << path;
    }
    const QJsonObject washer = Run_Tool({app.Path(QStringLiteral("W0100001.LAV"))});
    const QJsonArray rows = washer.value(QStringLiteral("consumption_rows")).toArray();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("cells")).toArray()[12].toString(), QStringLiteral("10"));
    EXPECT_EQ(rows[1].toObject().value(QStringLiteral("color")).toString(), QStringLiteral("&H80FF80"));
}

TEST(Cycle_Tool, its_last_cycle_option_prints_a_file_s_second_cycle) {
    Temp_App_Dir app;
    QStringList first = Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"));
    QStringList second = first;
    second.replaceInStrings(QStringLiteral("ANNA BIANCHI"), QStringLiteral("MARIO ROSSI"));
    second.removeAt(20);  // one sample fewer
    app.Write(QStringLiteral("AB12.VRK"), Encode_Blocks({Archive_Block{first}, Archive_Block{second}}));
    const QString path = app.Path(QStringLiteral("AB12.VRK"));
    const QJsonObject shown = Run_Tool({path});
    const QJsonObject printed = Run_Tool({path, QStringLiteral("--last")});
    EXPECT_EQ(Path_Of(shown, QStringLiteral("header.Cycle_Operator")), QStringLiteral("ANNA BIANCHI"));
    EXPECT_EQ(Path_Of(shown, QStringLiteral("Sample_Count")), QStringLiteral("101"));
    EXPECT_EQ(Path_Of(printed, QStringLiteral("header.Cycle_Operator")), QStringLiteral("MARIO ROSSI"));
    EXPECT_EQ(Path_Of(printed, QStringLiteral("Sample_Count")), QStringLiteral("100"));
}

TEST(Cycle_Tool, a_file_it_cannot_read_says_so_and_fails) {
    Temp_App_Dir app;
    int exit_code = 0;
    const QJsonObject json = Run_Tool({app.Path(QStringLiteral("missing.VRK"))}, &exit_code);
    EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("not opened"));
    EXPECT_EQ(exit_code, 1);
}

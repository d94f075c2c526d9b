#include <gtest/gtest.h>

#include <QFile>

#include "core/archive/archive_writer.h"
#include "core/archive/scrambler.h"
#include "core/common/native_paths.h"
#include "core/common/texts.h"
#include "core/viewers/sterilizer_cycle.h"
#include "core/viewers/washer_cycle.h"
#include "support/byte_named_files.h"
#include "support/peak_memory.h"
#include "support/temp_app_dir.h"
#include "viewer_fixtures.h"

namespace cycle_files_test {

namespace {

constexpr qint64 kMB = 1024 * 1024;

QByteArray Stored(const char* plain) { return Scramble_Line(QByteArray(plain), 40); }

Read_Outcome Read(const QString& path, bool washer) {
    Cycle_Request request;
    request.Source = 1;
    request.Filename = path;
    if (washer) {
        Washer_Cycle_State cycle;
        return Read_Washing_Cycle(request, cycle);
    }
    Sterilizer_Cycle_State cycle;
    return Read_Sterilizer_Cycle(request, cycle);
}

// A data section, then `size` bytes of the shortest lines each part of the reading keeps
// something for: sample lines in the first half, lines of the section after it in the second
// (lone line ends by default).
QByteArray Damaged_File(const char* data_section, const char* sample, const char* section, qint64 size,
                        const char* section_line = "") {
    QByteArray bytes = Stored(data_section) + '\n';
    const QByteArray line = Stored(sample) + '\n';
    while (bytes.size() < size / 2) bytes += line;
    bytes += Stored(section) + '\n';
    const QByteArray after = Stored(section_line) + '\n';
    while (bytes.size() < size) bytes += after;
    return bytes;
}

}  // namespace

TEST(Cycle_Files, a_file_over_the_limit_is_refused_unread_naming_itself_and_the_limit) {
    Temp_App_Dir app;
    for (const bool washer : {false, true}) {
        const QString path = app.Path(washer ? QStringLiteral("W01.LAV") : QStringLiteral("AB12.VRK"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Stored(washer ? "[053-Cycle Data]" : "[051-Cycle Data]") + "\r\n");
        ASSERT_TRUE(file.resize(kCycle_File_Limit_MB * kMB + 1));  // sparse: nothing to write
        file.close();
        EXPECT_EQ(Read(path, washer), Read_Outcome::Too_Large) << washer;
        ASSERT_TRUE(file.resize(kCycle_File_Limit_MB * kMB));
        EXPECT_EQ(Read(path, washer), Read_Outcome::No_Usable_Cycle) << washer;
    }
    const QString message = Read_Failure_Message(Read_Outcome::Too_Large, QStringLiteral("/a/B.VRK"));
    EXPECT_EQ(message, Get_Text(640).arg(QStringLiteral("/a/B.VRK"), QString::number(kCycle_File_Limit_MB)));
    EXPECT_TRUE(message.contains(QStringLiteral("/a/B.VRK")) && message.contains(QStringLiteral("32"))) << qPrintable(message);
    EXPECT_EQ(Read_Failure_Icon(Read_Outcome::Too_Large), Icon_Critical);
}

TEST(Cycle_Files, a_damaged_file_of_short_lines_or_one_long_line_is_read_within_three_times_its_size) {
    Temp_App_Dir app;
    constexpr qint64 kSize = 20 * kMB;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool washer;
    } cases[] = {
        {"AB12.VRK", Damaged_File("[051-Cycle Data]", "1  ", "[052-Cycle events]", kSize), false},
        {"ZZ1.QD", Damaged_File("[100-Cycle Data]", "1 1:2 3 4", "[101-Cycle events]", kSize), false},
        {"W01.LAV", Damaged_File("[053-Cycle Data]", "1 1:2 3 4", "[055-Cycle consumptions]", kSize), true},
        {"W02.LAV", Damaged_File("[053-Cycle Data]", "1 1:2 3 4", "[055-Cycle consumptions]", kSize, "a:"), true},
        // One line of the whole file in the data section.
        {"LONG.VRK", Stored("[051-Cycle Data]") + '\n' + Scramble_Line(QByteArray(kSize, '1'), 40), false},
        {"LONG.LAV", Stored("[053-Cycle Data]") + '\n' + Scramble_Line(QByteArray(kSize, '1'), 40), true},
    };
    for (const Case& c : cases) {
        const QString path = app.Path(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        file.close();
        // Read to its end: a cycle, or none usable in the damage.
        const auto peak = peak_memory::Peak_Growth([&] {
            const Read_Outcome outcome = Read(path, c.washer);
            return outcome == Read_Outcome::Read || outcome == Read_Outcome::No_Usable_Cycle;
        });
        ASSERT_TRUE(peak) << c.name;
        EXPECT_TRUE(peak->second) << c.name;
        EXPECT_LE(peak->first, 3 * c.bytes.size()) << c.name << ": " << peak->first / double(c.bytes.size()) << " x the file";
        std::printf("%s: %.2f x the file\n", c.name, peak->first / double(c.bytes.size()));
    }
}

TEST(Cycle_Files, a_file_opens_by_its_name_s_bytes_and_only_a_regular_file_is_read) {
    Temp_App_Dir app;
    Language = 1;
    QStringList lines{QStringLiteral("[051-Cycle Data]")};
    lines << Panel_Header(QStringLiteral("150324"), QStringLiteral("100000"));
    for (int i = 0; i < 5; ++i) lines << QStringLiteral("01 121.0 2.05 121.1 2.04");
    const QByteArray stored = Encode_Blocks({Archive_Block{lines}});
    const QByteArray folder = Native_Path(app.Path(QStringLiteral("names")));
    Byte_Named_Files made;
    ASSERT_TRUE(made.Folder(folder));
    ASSERT_TRUE(made.File(folder + "/caf\xC9.VRK", stored));
    // Each of these was a cycle file when a walk listed it: a blocking open of a pipe would wait
    // for good.
    ASSERT_TRUE(made.Fifo(folder + "/pipe.VRK"));
    ASSERT_TRUE(made.Link(folder + "/pipe.VRK", folder + "/to-pipe.VRK"));
    ASSERT_TRUE(made.Folder(folder + "/folder.VRK"));
    const struct {
        QByteArray name;
        Read_Outcome outcome;
    } cases[] = {
        {"caf\xC9.VRK", Read_Outcome::Read},
        {"pipe.VRK", Read_Outcome::Not_Opened},
        {"to-pipe.VRK", Read_Outcome::Not_Opened},
        {"folder.VRK", Read_Outcome::Not_Opened},
    };
    for (const auto& c : cases) {
        Cycle_Request request;
        request.Source = 1;
        request.Filename = Path_Text(folder + '/' + c.name);
        Sterilizer_Cycle_State cycle;
        EXPECT_EQ(Read_Sterilizer_Cycle(request, cycle), c.outcome) << c.name.constData();
        EXPECT_EQ(cycle.Path, request.Filename);
        if (c.outcome == Read_Outcome::Read) {
            EXPECT_EQ(cycle.Sample_Count, 6);
        }
    }
}

}  // namespace cycle_files_test

/*
 * Checks how cycle files are reached on a machine's share and kept on disk. A Recording_Share
 * installed through Set_Network_Share stands in for the network: it logs every connect and read
 * and answers from a map, so tests can see which paths are built from the shared folder setting
 * and the machine's address, and how read errors are sorted into report looks. Store_QD_Cycle_File
 * and Keep_Local_Copy are then checked against cycles already held, against folders that refuse
 * writes, and against names taken by links, fifos, devices or folders.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core/archive/archive_paths.h"
#include "core/archive/qd_cycle_file.h"
#include "core/archive/qd_cycle_store.h"
#include "core/archive/scrambler.h"
#include "core/common/texts.h"

#include "core/archive/qd_import.h"
#include "core/archive/qd_share.h"
#include "core/archive/qd_sources.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/byte_named_files.h"
#include "support/file_size_limit.h"
#include "support/read_only_folders.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace qd_share_test {

namespace {

// A share that records what it is asked and answers as told.
class Recording_Share final : public Network_Share {
public:
    // Logs the path, user and password joined by '|' and returns whatever connect_result holds.
    int Connect(const QString& path, const QString& user, const QString& password) override {
        calls.append(path + u'|' + user + u'|' + password);
        return connect_result;
    }
    // Reads are logged with a 'read ' prefix; a path missing from files fails with read_error, so
    // each test chooses the error the code under test sees.
    bool Read_File(const QString& path, QByteArray& bytes, QString& error) override {
        calls.append(QStringLiteral("read ") + path);
        if (!files.contains(path)) {
            error = read_error;
            return false;
        }
        bytes = files.value(path);
        return true;
    }
    QStringList calls;
    int connect_result = 0;
    QString read_error = QStringLiteral("No such file or directory");  // of a file it does not hold
    QMap<QString, QByteArray> files;
};

}  // namespace

TEST(QD_Share, connection_is_made_only_for_a_unc_path_with_a_user_name) {
    Temp_App_Dir app;
    Recording_Share share;
    Set_Network_Share(&share);
    Scripted_Prompts prompts;
    // No connection is made without a user name, for a drive path or for a POSIX path; each of
    // these still returns 0.
    EXPECT_EQ(Connect_to_Network_Resource("\\\\127.168.1.20\\Data", "", "pw"), 0);
    EXPECT_EQ(Connect_to_Network_Resource("D:\\Cycles", "user", "pw"), 0);
    EXPECT_EQ(Connect_to_Network_Resource("/srv/qd", "user", "pw"), 0);
    EXPECT_TRUE(share.calls.isEmpty());

    // The trailing backslash is dropped before the share is asked, as the recorded path shows.
    EXPECT_EQ(Connect_to_Network_Resource("\\\\127.168.1.20\\Data\\", "user", "pw"), 0);
    EXPECT_EQ(share.calls, QStringList{"\\\\127.168.1.20\\Data|user|pw"});
}

TEST(QD_Share, a_refused_connection_shows_its_error_number_and_never_the_password) {
    Temp_App_Dir app;
    Recording_Share share;
    // A non-zero answer from the share counts as refused, and 1326 is passed through into the
    // message.
    share.connect_result = 1326;
    Set_Network_Share(&share);
    Scripted_Prompts prompts;
    prompts.Expect_Message("Connect_to_Network_Resource FAILED (Error=1326)", Icon_Critical);
    EXPECT_EQ(Connect_to_Network_Resource("\\\\127.168.1.20\\Data", "user", "s3cret"), 1);
    // The whole prompt log is searched, so the password must appear in no message text.
    EXPECT_FALSE(prompts.Log().join(u'\n').contains("s3cret"));
}

TEST(QD_Share, no_installed_share_fails_the_connection) {
    Temp_App_Dir app;
    Scripted_Prompts prompts;
    // This test installs no share, so the connection fails with a critical message; the number
    // after 'Error=' is left unchecked.
    prompts.Expect_Message_Starting("Connect_to_Network_Resource FAILED (Error=", Icon_Critical);
    EXPECT_EQ(Connect_to_Network_Resource("\\\\127.168.1.20\\Data", "user", "pw"), 1);
}

TEST(QD_Share, a_read_that_does_not_reach_the_machine_is_a_share_not_answering_without_a_user_name) {
    const struct {
        QString error;
        QD_Report_Look look;
    } cases[] = {
        {QString::fromLocal8Bit(std::strerror(ENOENT)), QD_Report_Look::Absent},
        {QString::fromLocal8Bit(std::strerror(EACCES)), QD_Report_Look::Unreadable},
        {QStringLiteral("The network path was not found."), QD_Report_Look::Share_Unreachable},
        {QString::fromLocal8Bit(std::strerror(EHOSTUNREACH)), QD_Report_Look::Share_Unreachable},
        {QString::fromLocal8Bit(std::strerror(ETIMEDOUT)), QD_Report_Look::Share_Unreachable},
    };
    // Each case gets its own app folder and share, so the settings and the call log start empty.
    for (const auto& c : cases) {
        Temp_App_Dir app;
        Recording_Share share;
        share.read_error = c.error;
        Set_Network_Share(&share);
        Scripted_Prompts prompts;  // nothing is shown
        QD_Shared_Folder = "\\Data";
        QD_Share_User.clear();  // no connection of its own: only the read tells
        Report_Filename_Format = "Report0";
        Sterilizers[1].IP_Address = "127.168.1.20";
        // The look is chosen from the read's error text: a missing file and a refused file keep
        // looks of their own, while a network path that is not found, an unreachable host and a
        // timeout all count as an unreachable share.
        EXPECT_EQ(Look_At_QD_Report(1, 57).Look, c.look) << c.error.toStdString();
        // The log holds exactly the one read, so the look is decided without a second attempt or
        // another path.
        EXPECT_EQ(share.calls, QStringList{"read \\\\127.168.1.20\\Data\\Report57.XML"}) << c.error.toStdString();
        // The share is local to the loop body, so it is uninstalled before it is destroyed at the
        // end of the iteration.
        Set_Network_Share(nullptr);
    }
}

TEST(QD_Share, share_folder_and_file_paths_follow_the_shared_folder_setting) {
    Temp_App_Dir app;
    struct Case {
        const char* setting;
        const char* folder;
        const char* report;
    } cases[] = {
        {"\\Data", "\\\\127.168.1.20\\Data", "\\\\127.168.1.20\\Data\\Report57.XML"},
        {"\\Data\\Cycles", "\\\\127.168.1.20\\Data\\Cycles", "\\\\127.168.1.20\\Data\\Cycles\\Report57.XML"},
        {"D:\\Cycles", "D:\\Cycles", "D:\\Cycles\\Report57.XML"},
        {"/srv/qd", "/srv/qd", "/srv/qd/Report57.XML"},
        {"/srv/qd/", "/srv/qd/", "/srv/qd/Report57.XML"},
    };
    // A setting that starts with a backslash is a folder on the machine's share and gets '\\' and
    // the address in front; a drive path or POSIX path is used as it stands, trailing slash
    // included.
    for (const Case& c : cases) {
        QD_Shared_Folder = c.setting;
        EXPECT_EQ(QD_Share_Folder("127.168.1.20").toStdString(), c.folder);
        // The file name is joined with the folder's own separator and no doubled slash, and
        // value_or puts '-' in the message when no path comes back.
        EXPECT_EQ(QD_Share_File(QD_Share_Folder("127.168.1.20"), "Report57.XML").value_or("-").toStdString(), c.report);
    }
    // Names that climb up, hold either separator or a drive colon, or are empty give no path on
    // either kind of folder.
    for (const char* name : {"..", "a\\b", "a/b", "C:x", ""}) {
        EXPECT_FALSE(QD_Share_File("\\\\127.168.1.20\\Data", name)) << name;
        EXPECT_FALSE(QD_Share_File("/srv/qd", name)) << name;
    }
}

TEST(QD_Share, files_are_read_from_the_share_or_a_local_folder_whole) {
    Temp_App_Dir app;
    Recording_Share share;
    share.files.insert("\\\\127.0.0.5\\Data\\AI57.XML", "<root/>");
    Set_Network_Share(&share);
    // The local file sits in the app folder and the UNC one exists only in the share's map, so
    // each read shows which way it went.
    app.Write("share/Report57.XML", "<root>report</root>");
    QByteArray bytes;
    QString error;

    EXPECT_TRUE(Read_Share_File(app.Path("share/Report57.XML"), bytes, error));
    EXPECT_EQ(bytes, QByteArray("<root>report</root>"));
    EXPECT_TRUE(Read_Share_File("\\\\127.0.0.5\\Data\\AI57.XML", bytes, error));
    EXPECT_EQ(bytes, QByteArray("<root/>"));

    // A missing local file fails with some error text; a missing share file passes the share's own
    // error text through unchanged.
    EXPECT_FALSE(Read_Share_File(app.Path("share/missing.XML"), bytes, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(Read_Share_File("\\\\127.0.0.5\\Data\\missing.XML", bytes, error));
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
}

TEST(QD_Share, a_local_copy_of_other_bytes_is_kept_aside_and_one_of_the_same_bytes_replaced) {
    Temp_App_Dir app;
    app.Write("copies/AI57.XML", "earlier cycle");
    app.Write("copies/AI57~1.XML", "a cycle before that");
    QString error;
    // The first call finds other bytes under AI57.XML: since AI57~1.XML is taken, the earlier
    // cycle moves to AI57~2.XML and the new bytes take the name.
    ASSERT_TRUE(Keep_Local_Copy(app.Path("copies/AI57.XML"), "later cycle", error)) << error.toStdString();
    // The second call finds the same bytes, so nothing more is set aside and the folder still
    // holds three files.
    ASSERT_TRUE(Keep_Local_Copy(app.Path("copies/AI57.XML"), "later cycle", error)) << error.toStdString();
    EXPECT_EQ(app.Read("copies/AI57.XML"), QByteArray("later cycle"));
    EXPECT_EQ(app.Read("copies/AI57~1.XML"), QByteArray("a cycle before that"));
    EXPECT_EQ(app.Read("copies/AI57~2.XML"), QByteArray("earlier cycle"));
    EXPECT_EQ(QDir(app.Path("copies")).entryList(QDir::Files).size(), 3);
}

namespace {

// A network-attached cycle's blocks as the import builds them.
QList<Archive_Block> QD_Cycle_Blocks(const QString& serial, const QString& start_time) {
    // Three blocks: section 100 with the header, a plain block of one sample line and a blank, and
    // section 101 with one event at 36000 s; only the serial and the start time change between
    // calls.
    QD_Report report;
    report.Serial = serial;
    report.Cycle_Number = 505;
    report.Start_Date = "140524";
    report.Start_Time = start_time;
    report.End_Date = "140524";
    report.End_Time = "110231";
    const QString base_name = QD_File_Base_Name(serial, 505);
    Archive_Block samples{{QD_Sample_Line({"10:15:31", 121.3, 2.1, 121.1, 2.09}), QString()}};
    QD_Event event;
    event.Event_ID = 8;
    event.Time_Seconds = 36000;
    return {Section_Block(100, QD_Header_Lines(report, "127.0.0.20", base_name)), samples,
            Section_Block(101, {QD_Event_Line(event)})};
}

// Lists every entry, hidden and system ones too, sorted by name, so a stray temporary or set-aside
// file shows up in comparisons.
QStringList Folder_Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(QD_Share, a_cycle_held_already_is_left_as_it_is_whatever_its_serial_and_the_archive_refuse) {
    // A plain serial, two with multibyte UTF-8 letters and one with control byte 1, so the archive
    // name is tried in each of these forms.
    const QString serials[] = {"0007", QString::fromUtf8("\xC5\x91" "505"), QString::fromUtf8("\xE4\xB8\xAD" "505"),
                               QStringLiteral("50\x01" "5")};
    enum class Refusal { None, Read_Only, Full };
    for (const QString& serial : serials) {
        // Each serial is tried with a writable folder, a read-only one and a zero size limit
        // standing for a full disk.
        for (const Refusal refusal : {Refusal::None, Refusal::Read_Only, Refusal::Full}) {
            Temp_App_Dir app;
            Language = 1;
            QDir().mkpath(app.Path("archive"));
            // A control byte cannot stand in an archive name: such a cycle waits in UNSAVED's escaped name.
            const QString path = app.Path("archive/ZZ" + QString(serial).replace(QChar(1), "%01") + "00505.QD");
            QString error;
            ASSERT_TRUE(Store_QD_Cycle_File(path, QD_Cycle_Blocks(serial, "101500"), error)) << error.toStdString();
            const QByteArray stored = app.Read("archive/" + QFileInfo(path).fileName());
            bool was_same = false;
            {
                // The guards live only in this block, so the folder is writable again and the
                // limit gone before the later store below.
                std::unique_ptr<Read_Only_Folders> read_only;
                std::unique_ptr<File_Size_Limit> full;
                if (refusal == Refusal::Read_Only) read_only = std::make_unique<Read_Only_Folders>(QStringList{app.Path("archive")});
                if (refusal == Refusal::Full) full = std::make_unique<File_Size_Limit>(0);
                Reset_Scrambler();  // written again, the same lines would be other bytes
                // Storing the same cycle again succeeds and reports was_same even when writes are
                // refused, so the match is found without needing a write.
                EXPECT_TRUE(Store_QD_Cycle_File(path, QD_Cycle_Blocks(serial, "101500"), error, &was_same))
                    << serial.toStdString() << ' ' << error.toStdString();
            }
            EXPECT_TRUE(was_same) << serial.toStdString();
            // Nothing is added or set aside, and the file keeps the bytes of the first write.
            EXPECT_EQ(Folder_Entries(app.Path("archive")), QStringList{QFileInfo(path).fileName()}) << serial.toStdString();
            EXPECT_EQ(app.Read("archive/" + QFileInfo(path).fileName()), stored) << serial.toStdString();
            // A later cycle under the same name is stored, the earlier kept beside it.
            if (refusal == Refusal::None) {
                // A start one second later is another cycle: was_same turns false and the earlier
                // file is kept beside the new one, giving two entries.
                EXPECT_TRUE(Store_QD_Cycle_File(path, QD_Cycle_Blocks(serial, "101501"), error, &was_same));
                EXPECT_FALSE(was_same);
                EXPECT_EQ(Folder_Entries(app.Path("archive")).size(), 2) << serial.toStdString();
            }
        }
    }
}

TEST(QD_Share, whole_file_names_are_never_written_through_a_link_a_fifo_a_device_or_a_folder) {
    Temp_App_Dir app;
    Language = 1;
    app.Write("outside/target", "outside");
    QDir().mkpath(app.Path("archive"));
    const QString path = app.Path("archive/ZZ000700505.QD");
    const QByteArray name = QFile::encodeName(path);
    const QByteArray outside = QFile::encodeName(app.Path("outside/target"));
    // Never /dev/null itself: a write through the link would replace it for the whole system.
    const Blocking_Name_Device device(QFile::encodeName(app.Path("outside/null-device")));
    // Each case puts one kind of blocking entry under the archive name, made with the outside file
    // as its target; cases the device helper cannot make here are skipped.
    for (const Blocking_Name_Case& c : kBlocking_Name_Cases) {
        if (device.Skips(c)) continue;
        ASSERT_TRUE(device.Make(c, name, outside)) << c.What;
        const QStringList entries = Folder_Entries(app.Path("archive"));
        // A folder in the way gives the system's EISDIR text, and every other kind gives text 645.
        const QString refusal =
            std::string(c.What) == "folder" ? QString::fromLocal8Bit(std::strerror(EISDIR)) : Get_Text(645);
        QString error;
        EXPECT_FALSE(Store_QD_Cycle_File(path, QD_Cycle_Blocks("0007", "101500"), error)) << c.What;
        EXPECT_EQ(error, refusal) << c.What;
        error.clear();
        EXPECT_FALSE(Keep_Local_Copy(path, "report", error)) << c.What;
        EXPECT_EQ(error, refusal) << c.What;
        // After each refusal the archive folder, the outside file and the device are as before,
        // and no 'target.gone' was made beside the outside file.
        EXPECT_EQ(Folder_Entries(app.Path("archive")), entries) << c.What;
        EXPECT_EQ(app.Read("outside/target"), QByteArray("outside"));
        EXPECT_FALSE(QFileInfo::exists(app.Path("outside/target.gone"))) << c.What;
        EXPECT_TRUE(device.Stays()) << c.What;
        // Either removal clears the name, so the next case starts from a free name.
        QFile::remove(path);
        QDir().rmdir(path);
    }
    // A copy of the same bytes is left as it is, even in a folder that takes no writes.
    QString error;
    // The first call writes the file while the folder takes writes, so the second call, under the
    // read-only guard, finds the same bytes.
    ASSERT_TRUE(Keep_Local_Copy(path, "report", error)) << error.toStdString();
    Read_Only_Folders read_only({app.Path("archive")});
    EXPECT_TRUE(Keep_Local_Copy(path, "report", error)) << error.toStdString();
}

}  // namespace qd_share_test

/*
 * Tests the SMB share client: turning UNC paths into smb URLs, connecting to and reading from a
 * real smbd on loopback, time-outs against a port that never answers, and the QD cycle import
 * built on the share. The Smb_Share fixture starts one Loopback_Smbd for the whole suite, and
 * every test fails at once if it could not start. Each test points a new Smb_Network_Share at the
 * server's port and writes the files it needs into the share folder. Import tests install that
 * share with Set_Network_Share and set the global folder, sterilizer address and credentials, so
 * Download_QD_Cycle and Look_At_QD_Report reach this server.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/archive/download_result.h"
#include "core/archive/qd_import.h"
#include "core/common/operator_notices.h"
#include "core/common/stop_asked.h"
#include "loopback_smbd.h"
#include "platform/network_share.h"
#include "qd_plant.h"
#include "support/scripted_prompts.h"

namespace network_share_test {

namespace {

const QString kPassword = QStringLiteral("s3cret-Pa55");

// One smbd for every test of the suite.
class Smb_Share : public ::testing::Test {
protected:
    // One start per suite spares each test smbd's readiness wait, which can take up to two
    // minutes. A failure is kept in started_ and start_error_, and every test's SetUp reports it.
    static void SetUpTestSuite() {
        server_ = new Loopback_Smbd;
        started_ = server_->Start(kPassword, start_error_);
    }
    static void TearDownTestSuite() {
        // The destructor stops smbd and every process in its group.
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(started_) << "cannot run smbd on loopback: " << start_error_.toStdString();
        share_.Set_Port(server_->Port());
        // Each test has a new share object, so it needs the server's port and the long session
        // time-out before it connects.
        share_.Set_Timeout(kSession_Time_Out_Ms);
    }
    static void Serve(const QString& name, const QByteArray& bytes) {
        // Writes straight into the served folder and truncates any earlier file, so reusing a name
        // serves only the new bytes.
        QFile file(server_->Share_Folder() + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Sterilizer 1 at 127.0.0.1 reaches this share with its credentials, which serves its cycle 57.
    void Serve_Cycle_57() {
        Set_Network_Share(&share_);
        QD_Shared_Folder = "\\Data";
        Sterilizers[1].IP_Address = "127.0.0.1";
        QD_Share_User = server_->User();
        QD_Share_Password = kPassword;
        Serve("Report57.XML", QD_Plant::Fixture("Report57_utf8.XML"));
        Serve("AI57.XML", QD_Plant::Fixture("AI57.XML"));
    }

    static Loopback_Smbd* server_;
    static bool started_;
    static QString start_error_;
    Smb_Network_Share share_;
};

Loopback_Smbd* Smb_Share::server_ = nullptr;
bool Smb_Share::started_ = false;
QString Smb_Share::start_error_;

}  // namespace

TEST(Smb_Paths, unc_paths_become_smb_urls_that_carry_no_credentials) {
    struct Case {
        const char* unc;
        const char* url;
    } cases[] = {
        {"\\\\127.168.1.20\\Data", "smb://127.168.1.20/Data"},
        {"\\\\127.168.1.20\\Data\\Report57.XML", "smb://127.168.1.20/Data/Report57.XML"},
        {"\\\\steri-1\\Data\\Cycles\\AI57.XML", "smb://steri-1/Data/Cycles/AI57.XML"},
        {"\\\\host\\My Data\\a%b#c?.XML", "smb://host/My%20Data/a%25b%23c%3F.XML"},
    };
    // Spaces, %, # and ? are percent-encoded in the URL. The refused inputs cover drive and POSIX
    // paths, a missing host or share, credentials or a port inside the host, and a slash in the
    // host.
    for (const Case& c : cases) {
        const auto location = Parse_UNC_Path(c.unc);
        ASSERT_TRUE(location) << c.unc;
        EXPECT_EQ(Smb_Url(*location).toStdString(), c.url);
    }
    for (const char* refused : {"D:\\Cycles", "/srv/qd", "\\\\", "\\\\host", "\\\\host\\", "\\\\\\Data",
                                "\\\\user:pw@host\\Data", "\\\\ho/st\\Data", "\\\\host:445\\Data"})
        EXPECT_FALSE(Parse_UNC_Path(refused)) << refused;
}

TEST_F(Smb_Share, the_right_credentials_connect_and_files_are_read) {
    Serve("Report57.XML", "<root>report</root>");
    EXPECT_EQ(share_.Connect("\\\\127.0.0.1\\Data", server_->User(), kPassword), 0);
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(share_.Read_File("\\\\127.0.0.1\\Data\\Report57.XML", bytes, error)) << error.toStdString();
    EXPECT_EQ(bytes, QByteArray("<root>report</root>"));

    EXPECT_FALSE(share_.Read_File("\\\\127.0.0.1\\Data\\missing.XML", bytes, error));
    // A missing file gives strerror(ENOENT) as text, while a missing share makes Connect return
    // ENOENT itself.
    EXPECT_EQ(error, QString::fromLocal8Bit(strerror(ENOENT)));
    EXPECT_EQ(share_.Connect("\\\\127.0.0.1\\NoShare", server_->User(), kPassword), ENOENT);

    // A user name with its domain, as Windows writes it.
    EXPECT_EQ(share_.Connect("\\\\127.0.0.1\\Data\\", "WORKGROUP\\" + server_->User(), kPassword), 0);
}

TEST_F(Smb_Share, a_wrong_password_is_refused_and_leaves_no_way_in) {
    Serve("Report57.XML", "<root>report</root>");
    const int result = share_.Connect("\\\\127.0.0.1\\Data", server_->User(), "wrong");
    // Either errno is accepted for a bad password.
    EXPECT_TRUE(result == EACCES || result == EPERM) << result;
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(share_.Read_File("\\\\127.0.0.1\\Data\\Report57.XML", bytes, error));

    // A good connection is forgotten when a later one fails.
    ASSERT_EQ(share_.Connect("\\\\127.0.0.1\\Data", server_->User(), kPassword), 0);
    EXPECT_NE(share_.Connect("\\\\127.0.0.1\\Data", server_->User(), "wrong"), 0);
    EXPECT_FALSE(share_.Read_File("\\\\127.0.0.1\\Data\\Report57.XML", bytes, error));
}

TEST(Smb_Time_Out, a_machine_that_does_not_answer_fails_within_the_time_out) {
    Smb_Network_Share share;
    // Nothing listens: refused at once.
    share.Set_Port(Free_Loopback_Port());
    EXPECT_EQ(share.Connect("\\\\127.0.0.1\\Data", "user", "pw"), ECONNREFUSED);

    // Something accepts the connection and never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket bound to port 0 and listening completes connections in the kernel backlog without
    // accept, so the client waits for an SMB answer that never comes. With a 300 ms time-out,
    // Connect must give ETIMEDOUT well before 3 s.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    share.Set_Port(ntohs(address.sin_port));
    share.Set_Timeout(300);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(share.Connect("\\\\127.0.0.1\\Data", "user", "pw"), ETIMEDOUT);
    EXPECT_LT(timer.elapsed(), 3000);
    ::close(silent);
}

TEST_F(Smb_Share, a_cycle_is_imported_from_the_machine_share) {
    QD_Plant plant;
    Serve_Cycle_57();
    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 57, base_name), 0);
    QStringList expected = Golden_Cycle_57();
    // Only the address line differs from the golden cycle when it is read from the loopback
    // server.
    expected[2] = "Address: 127.0.0.1";
    EXPECT_EQ(Joined(plant.Cycle_Lines()), Joined(expected));
    // The report is kept byte for byte under QD/F123.
    EXPECT_EQ(plant.app.Read("QD/F123/Report57.XML"), QD_Plant::Fixture("Report57_utf8.XML"));
}

TEST_F(Smb_Share, once_the_program_is_asked_to_stop_no_file_is_read_and_an_import_keeps_nothing) {
    QD_Plant plant;
    Serve_Cycle_57();
    bool stopping = true;
    struct Stop_Check_Scope {
        // The check reads stopping by reference, so flipping the flag later changes the answer.
        // The destructor removes it even when a failed ASSERT returns early.
        explicit Stop_Check_Scope(bool& stopping) { Set_Stop_Check([&stopping] { return stopping; }); }
        ~Stop_Check_Scope() { Set_Stop_Check(nullptr); }
    } stop_check(stopping);
    QByteArray bytes("before");
    QString error;
    EXPECT_FALSE(share_.Read_File("\\\\127.0.0.1\\Data\\Report57.XML", bytes, error));
    EXPECT_EQ(error, QString::fromLocal8Bit(strerror(ECANCELED)));
    // On cancel the output buffer is left untouched.
    EXPECT_EQ(bytes, QByteArray("before"));
    // Nothing waited for, shown or kept: the cycle stays offered.
    Scripted_Prompts prompts;
    QString base_name;
    // Out_Of_Step with no base name, no prompt and no file means the cycle is still to be fetched,
    // and clearing the flag lets the same call store it.
    EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step);
    EXPECT_TRUE(base_name.isEmpty());
    EXPECT_TRUE(prompts.Log().isEmpty());
    EXPECT_TRUE(QDir(plant.app.Path("QD/F123")).isEmpty());
    stopping = false;
    EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Stored);
}

TEST_F(Smb_Share, a_report_missing_from_a_reachable_share_is_told_from_a_share_not_reached) {
    QD_Plant plant;
    Serve_Cycle_57();
    Scripted_Prompts prompts;  // nothing is shown
    EXPECT_EQ(Look_At_QD_Report(1, 57).Look, QD_Report_Look::Readable);
    EXPECT_EQ(Look_At_QD_Report(1, 58).Look, QD_Report_Look::Absent);
    share_.Set_Port(1);  // a loopback port nobody serves
    // With the share not reached, a present report and an absent one cannot be told apart, so both
    // read as Share_Unreachable instead of Absent.
    EXPECT_EQ(Look_At_QD_Report(1, 57).Look, QD_Report_Look::Share_Unreachable);
    EXPECT_EQ(Look_At_QD_Report(1, 58).Look, QD_Report_Look::Share_Unreachable);
    share_.Set_Port(server_->Port());
    EXPECT_TRUE(prompts.Log().isEmpty());
    EXPECT_TRUE(QDir(plant.app.Path("QD/F123")).isEmpty());
}

// Fake clock for the import: Set_QD_Import_Clock makes it read now_ms, which the test moves
// forward.
qint64 now_ms = 0;
qint64 Test_Now() { return now_ms; }

TEST_F(Smb_Share, a_share_refused_or_unreachable_is_waited_for_without_a_question_and_named_in_one_notice) {
    struct Case {
        const char* name;
        QString password;
        bool unreachable;
    } cases[] = {{"wrong password", "wrong-Pa55", false}, {"nothing listening", kPassword, true}};
    for (const Case& c : cases) {
        QD_Plant plant;
        Reset_Operator_Notices();
        Set_Network_Share(&share_);
        if (c.unreachable) share_.Set_Port(1);  // a loopback port nobody serves
        QD_Shared_Folder = "\\Data";
        Sterilizers[1].IP_Address = "127.0.0.1";
        QD_Share_User = server_->User();
        QD_Share_Password = c.password;
        Serve("Report57.XML", QD_Plant::Fixture("Report57_utf8.XML"));
        Serve("AI57.XML", QD_Plant::Fixture("AI57.XML"));
        // The earlier import in the cycle file must survive the failed attempts unchanged.
        plant.app.Write("Commesse/ZZ000700057.QD", "earlier import\r\n");
        now_ms = 0;
        Set_QD_Import_Clock(Test_Now);
        Scripted_Prompts prompts;
        QString base_name;
        // At time 0 the first failure is silent, with no prompt and no notice yet.
        EXPECT_EQ(Download_QD_Cycle(1, 57, base_name), Download_Out_Of_Step) << c.name;
        EXPECT_TRUE(prompts.Log().isEmpty()) << c.name;  // no box, no progress window
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << c.name;
        // Two minutes on: nothing is asked or given up while it does not answer; one notice names the
        // share and since when, and is not repeated.
        QD_Import_Hooks hooks;
        // 2 minutes, 3 minutes and an hour after the first failure, only one notice may result,
        // not one per attempt.
        for (const qint64 at : {120'000, 180'000, 3'600'000}) {
            now_ms = at;
            EXPECT_EQ(Download_QD_Cycle(1, 57, base_name, &hooks), Download_Out_Of_Step) << c.name << at;
        }
        EXPECT_TRUE(prompts.Log().isEmpty()) << c.name;
        const QStringList notices = Pending_Operator_Notices();
        ASSERT_EQ(notices.size(), 1) << c.name;
        const QString notice = notices[0];
        // The expected prefix is the message with %1 and %2 filled and cut at %3, so whatever %3
        // holds is not compared.
        EXPECT_TRUE(notice.startsWith(Get_Text(695.5).arg("Steri 1", "\\\\127.0.0.1\\Data").section("%3", 0, 0)))
            << notice.toStdString();
        EXPECT_FALSE(notice.contains("wrong-Pa55"));
        EXPECT_FALSE(notice.contains(kPassword));
        // The errno in the notice must match the cause: a refused connection for the unreachable
        // case, or denied access for the wrong password.
        const QList<int> errors = c.unreachable ? QList<int>{ECONNREFUSED} : QList<int>{EACCES, EPERM};
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](int error) {
            return notice.contains(QStringLiteral("(Error=%1)").arg(error));
        })) << notice.toStdString();
        EXPECT_FALSE(hooks.Given_Up_By_Operator) << c.name;
        EXPECT_EQ(plant.Cycle_Bytes(), QByteArray("earlier import\r\n")) << c.name;
        EXPECT_TRUE(QDir(plant.app.Path("QD/F123")).isEmpty()) << c.name;
        // The clock and port are reset inside the loop, so the second case starts like the first.
        Set_QD_Import_Clock(nullptr);
        share_.Set_Port(server_->Port());
    }
}

}  // namespace network_share_test

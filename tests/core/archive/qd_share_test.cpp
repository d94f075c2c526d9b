#include <gtest/gtest.h>

#include <QDir>

#include "core/archive/qd_share.h"
#include "core/archive/qd_sources.h"
#include "core/settings/settings.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace {

// A share that records what it is asked and answers as told.
class Recording_Share final : public Network_Share {
public:
    int Connect(const QString& path, const QString& user, const QString& password) override {
        calls.append(path + u'|' + user + u'|' + password);
        return connect_result;
    }
    bool Read_File(const QString& path, QByteArray& bytes, QString& error) override {
        calls.append(QStringLiteral("read ") + path);
        if (!files.contains(path)) {
            error = QStringLiteral("No such file or directory");
            return false;
        }
        bytes = files.value(path);
        return true;
    }
    QStringList calls;
    int connect_result = 0;
    QMap<QString, QByteArray> files;
};

}  // namespace

TEST(QD_Share, connection_is_made_only_for_a_unc_path_with_a_user_name) {
    Temp_App_Dir app;
    Recording_Share share;
    Set_Network_Share(&share);
    Scripted_Prompts prompts;
    EXPECT_EQ(Connect_to_Network_Resource("\\\\127.168.1.20\\Data", "", "pw"), 0);
    EXPECT_EQ(Connect_to_Network_Resource("D:\\Cycles", "user", "pw"), 0);
    EXPECT_EQ(Connect_to_Network_Resource("/srv/qd", "user", "pw"), 0);
    EXPECT_TRUE(share.calls.isEmpty());

    EXPECT_EQ(Connect_to_Network_Resource("\\\\127.168.1.20\\Data\\", "user", "pw"), 0);
    EXPECT_EQ(share.calls, QStringList{"\\\\127.168.1.20\\Data|user|pw"});
}

TEST(QD_Share, a_refused_connection_shows_its_error_number_and_never_the_password) {
    Temp_App_Dir app;
    Recording_Share share;
    share.connect_result = 1326;
    Set_Network_Share(&share);
    Scripted_Prompts prompts;
    prompts.Expect_Message("Connect_to_Network_Resource FAILED (Error=1326)", Icon_Critical);
    EXPECT_EQ(Connect_to_Network_Resource("\\\\127.168.1.20\\Data", "user", "s3cret"), 1);
    EXPECT_FALSE(prompts.Log().join(u'\n').contains("s3cret"));
}

TEST(QD_Share, no_installed_share_fails_the_connection) {
    Temp_App_Dir app;
    Scripted_Prompts prompts;
    prompts.Expect_Message_Starting("Connect_to_Network_Resource FAILED (Error=", Icon_Critical);
    EXPECT_EQ(Connect_to_Network_Resource("\\\\127.168.1.20\\Data", "user", "pw"), 1);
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
    for (const Case& c : cases) {
        QD_Shared_Folder = c.setting;
        EXPECT_EQ(QD_Share_Folder("127.168.1.20").toStdString(), c.folder);
        EXPECT_EQ(QD_Share_File(QD_Share_Folder("127.168.1.20"), "Report57.XML").value_or("-").toStdString(), c.report);
    }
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
    app.Write("share/Report57.XML", "<root>report</root>");
    QByteArray bytes;
    QString error;

    EXPECT_TRUE(Read_Share_File(app.Path("share/Report57.XML"), bytes, error));
    EXPECT_EQ(bytes, QByteArray("<root>report</root>"));
    EXPECT_TRUE(Read_Share_File("\\\\127.0.0.5\\Data\\AI57.XML", bytes, error));
    EXPECT_EQ(bytes, QByteArray("<root/>"));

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
    ASSERT_TRUE(Keep_Local_Copy(app.Path("copies/AI57.XML"), "later cycle", error)) << error.toStdString();
    ASSERT_TRUE(Keep_Local_Copy(app.Path("copies/AI57.XML"), "later cycle", error)) << error.toStdString();
    EXPECT_EQ(app.Read("copies/AI57.XML"), QByteArray("later cycle"));
    EXPECT_EQ(app.Read("copies/AI57~1.XML"), QByteArray("a cycle before that"));
    EXPECT_EQ(app.Read("copies/AI57~2.XML"), QByteArray("earlier cycle"));
    EXPECT_EQ(QDir(app.Path("copies")).entryList(QDir::Files).size(), 3);
}

// A network-attached cycle file that must make room for another cycle of its name.

#include <gtest/gtest.h>

#include <QFileInfo>

#include "core/archive/archive_paths.h"
#include "core/archive/qd_cycle_store.h"
#include "support/temp_app_dir.h"

namespace kept_aside_test {

// A serial of 244 or 245 characters makes a name of 254 or 255 bytes: "~1" does not fit after it.
// The earlier file stays as it was, and the refusal names it and the name it could not take.
TEST(Kept_Aside, a_file_whose_name_leaves_no_room_for_its_mark_stays_and_is_named) {
    Temp_App_Dir dir;
    for (const int length : {244, 245}) {
        const QString name = QD_File_Base_Name(QString(length, u'7'), 14) + QStringLiteral(".QD");
        dir.Write(name, "earlier cycle");
        const QString path = dir.Path(name);
        QString error;
        const bool stored = Replace_Keeping_Other(
            path, "later cycle", [](const QByteArray&) { return false; }, error);
        const QString aside = QFileInfo(*Kept_Aside_Path(path, 1)).fileName();
        EXPECT_FALSE(stored) << length;
        EXPECT_EQ(dir.Read(name), "earlier cycle") << length;
        EXPECT_TRUE(error.startsWith(path + QStringLiteral(" cannot be kept aside as ") + aside + QStringLiteral(": ")))
            << error.toStdString();
        EXPECT_GT(error.size(), (path + QStringLiteral(" cannot be kept aside as ") + aside + QStringLiteral(": ")).size());
    }
}

}  // namespace kept_aside_test

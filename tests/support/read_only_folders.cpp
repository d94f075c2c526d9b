#include "support/read_only_folders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr quint32 kPermission_Overrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

constexpr QFileDevice::Permissions kWrite = QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther;

// The capability sets of the calling thread (capget and capset act on one thread only).
bool Capabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool Set_Capabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

Read_Only_Folders::Read_Only_Folders(const QStringList& folders) {
    for (const QString& folder : folders) {
        QStringList paths{folder};
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            paths << folder + u'/' + name;
        for (const QString& path : paths) {
            const QFileDevice::Permissions before = QFile::permissions(path);
            saved_.append({path, before});
            EXPECT_TRUE(QFile::setPermissions(path, before & ~kWrite)) << path.toStdString();
        }
    }
    __user_cap_data_struct data[2]{};
    if (!Capabilities(data)) {
        ADD_FAILURE() << "capget failed";
        return;
    }
    effective_capabilities_ = data[0].effective;
    data[0].effective &= ~kPermission_Overrides;
    capabilities_dropped_ = Set_Capabilities(data);
    EXPECT_TRUE(capabilities_dropped_) << "capset failed";
}

Read_Only_Folders::~Read_Only_Folders() {
    if (capabilities_dropped_) {
        __user_cap_data_struct data[2]{};
        EXPECT_TRUE(Capabilities(data));
        data[0].effective = effective_capabilities_;
        EXPECT_TRUE(Set_Capabilities(data));
    }
    for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) QFile::setPermissions(it->first, it->second);
}

Read_Only_Mount::Read_Only_Mount(const QString& folder) : folder_(folder) {
    QDir().mkpath(folder);
    mounted_ = ::mount("vorandel-test", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=16m,mode=0755") == 0;
    if (!mounted_) why_not_ = QString::fromLocal8Bit(std::strerror(errno));
}

Read_Only_Mount::~Read_Only_Mount() {
    if (mounted_) EXPECT_EQ(::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH), 0) << folder_.toStdString();
}

bool Read_Only_Mount::Make_Read_Only() {
    return mounted_ && ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr,
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

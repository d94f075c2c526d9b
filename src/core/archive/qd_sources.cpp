#include "core/archive/qd_sources.h"

#include <cerrno>
#include <cstring>

namespace {

class Missing_Reader final : public Xml_File_Reader {
public:
    bool Load(const QString&, Xml_Document&, QString& error) override {
        error = QStringLiteral("No XML reader installed");
        return false;
    }
};

class Missing_Share final : public Network_Share {
public:
    int Connect(const QString&, const QString&, const QString&) override { return ENOSYS; }
    bool Read_File(const QString&, QByteArray&, QString& error) override {
        error = QString::fromLocal8Bit(std::strerror(ENOSYS));
        return false;
    }
};

Missing_Reader missing_reader;
Missing_Share missing_share;
Xml_File_Reader* active_reader = nullptr;
Network_Share* active_share = nullptr;

}  // namespace

Xml_File_Reader& Active_Xml_Reader() { return active_reader ? *active_reader : missing_reader; }

void Set_Xml_Reader(Xml_File_Reader* reader) { active_reader = reader; }

Network_Share& Active_Network_Share() { return active_share ? *active_share : missing_share; }

void Set_Network_Share(Network_Share* share) { active_share = share; }

void Reset_QD_Sources() {
    active_reader = nullptr;
    active_share = nullptr;
}

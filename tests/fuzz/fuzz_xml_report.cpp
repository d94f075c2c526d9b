// A network-attached sterilizer's report or sample file: parsed, then read as the import reads it.
#include "core/archive/qd_report.h"
#include "fuzz_target.h"
#include "platform/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Xml_Document document;
    QString error;
    if (!Parse_Xml(bytes, QStringLiteral("/fuzz/Report.XML"), document, error)) return 0;
    QD_Report report;
    Read_QD_Report(document, QStringLiteral("ReportData"), report, error);
    for (const Xml_Element* element : Select_Nodes(document, QStringLiteral("/root/AI"))) {
        QD_Sample sample;
        Read_QD_Sample(document, *element, sample, error);
    }
    return 0;
}

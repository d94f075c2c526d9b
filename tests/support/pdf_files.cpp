#include "support/pdf_files.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString Tool_Output(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString Pdf_Info(const QString& path) { return Tool_Output(QStringLiteral("pdfinfo"), {path}); }

}  // namespace

QString Pdf_Text(const QString& path) { return Tool_Output(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}); }

int Pdf_Page_Count(const QString& path) {
    static const QRegularExpression kPages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto match = kPages.match(Pdf_Info(path));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString Pdf_Title(const QString& path) {
    static const QRegularExpression kTitle(QStringLiteral("^Title:[ \\t]*(.*)$"), QRegularExpression::MultilineOption);
    const auto match = kTitle.match(Pdf_Info(path));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

double Pdf_Paper_Width(const QString& path) {
    static const QRegularExpression kSize(QStringLiteral("Page size:\\s+([0-9.]+) x"));
    const auto match = kSize.match(Pdf_Info(path));
    return match.hasMatch() ? match.captured(1).toDouble() * 25.4 / 72 : 0;
}

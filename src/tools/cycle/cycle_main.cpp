// vorandel-cycle FILE [--last]: a cycle archive file as the viewers read it, printed as JSON.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStringList>

#include <cstdio>

#include "core/common/formats.h"
#include "tools/cycle/cycle_json.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool last = arguments.removeAll(QStringLiteral("--last")) > 0;
    if (arguments.size() != 1 || arguments[0].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: vorandel-cycle FILE [--last]\n");
        return 2;
    }
    // Numbers in the report record as a reader of the JSON expects them, whatever the locale.
    Set_Decimal_Separator(QStringLiteral("."));
    const QJsonObject json = Cycle_Json(arguments[0], last ? Cycle_Choice::Last : Cycle_Choice::First);
    std::fputs(QJsonDocument(json).toJson(QJsonDocument::Indented).constData(), stdout);
    const QString outcome = json.value(QStringLiteral("outcome")).toString();
    return outcome == QLatin1String("read") ? 0 : 1;
}

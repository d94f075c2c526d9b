/*
 * Parses and words the command-line values shared by the tools. Each reader turns a text into a
 * checked value, or into nothing. Each *_Form function words the range that a Bad_Value line then
 * names, so a refusal reads "option takes form, not value". Read_Tool_Options runs the Qt parser
 * first and turns a failure or a help request into an exit status: 0 after the usage, 2 after a
 * refusal on standard error. The tool goes on only when it gets nothing back.
 */
#include "tools/common/tool_options.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <limits>

// The usage goes to standard output so it can be piped. Returning 0 lets a caller pass it straight
// back as the exit status.
int Show_Usage(const QString& usage) {
    std::fputs(usage.toUtf8().constData(), stdout);
    return 0;
}

// The tool's name leads the line. The 2 is the status that every refusal path hands back through
// its callers.
int Tool_Refusal(const char* tool, const QString& line) {
    std::fprintf(stderr, "%s: %s\n", tool, line.toUtf8().constData());
    return 2;
}

// Example: ("--files", "a whole number from 1", "abc") gives: --files takes a whole number from 1,
// not "abc".
QString Bad_Value_Line(const QString& option, const QString& accepted, const QString& value) {
    return QStringLiteral("%1 takes %2, not \"%3\"").arg(option, accepted, value);
}

int Bad_Value(const char* tool, const QString& option, const QString& accepted, const QString& value) {
    return Tool_Refusal(tool, Bad_Value_Line(option, accepted, value));
}

int Bad_Argument(const char* tool, const QString& argument) { return Tool_Refusal(tool, Bad_Argument_Line(argument)); }

// The text is trimmed before both anchored patterns are tried. A yyyy-mm-dd text without iso_too
// matches neither pattern, so date stays default-constructed.
std::optional<QDate> Tool_Date(const QString& text, bool iso_too) {
    const QString trimmed = text.trimmed();
    // Two-digit days and months only: "1/2/2026" would read differently in another tool.
    static const QRegularExpression kDate(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d$"));
    static const QRegularExpression kIso_Date(QStringLiteral("^\\d\\d\\d\\d-\\d\\d-\\d\\d$"));
    QDate date;
    if (kDate.match(trimmed).hasMatch())
        date = QDate::fromString(trimmed, QStringLiteral("dd/MM/yyyy"));
    else if (iso_too && kIso_Date.match(trimmed).hasMatch())
        date = QDate::fromString(trimmed, Qt::ISODate);
    // A default QDate is invalid, so text matching no pattern is refused here. So is a well-formed
    // but impossible date such as "31/02/2026", which QDate::fromString rejects.
    if (!date.isValid()) return std::nullopt;
    return date;
}

// toLongLong fails on fractions such as "1.5" and on values beyond qint64. Both bounds are
// inclusive: with 1 to 9, "9" gives 9 and "10" gives nothing.
std::optional<qint64> Tool_Whole_Number(const QString& text, qint64 minimum, qint64 maximum) {
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok || number < minimum || number > maximum) return std::nullopt;
    return number;
}

// A maximum equal to qint64's largest value counts as no bound. (1, max) gives "a whole number
// from 1"; (0, 9) gives "a whole number from 0 to 9".
QString Whole_Number_Form(qint64 minimum, qint64 maximum) {
    if (maximum == std::numeric_limits<qint64>::max()) return QStringLiteral("a whole number from %1").arg(minimum);
    return QStringLiteral("a whole number from %1 to %2").arg(minimum).arg(maximum);
}

// The isfinite test refuses "inf" and "nan". NaN fails every comparison, so without this test it
// would slip past the range checks.
std::optional<double> Tool_Number(const QString& text, double minimum, double maximum, bool minimum_taken) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < minimum || number > maximum) return std::nullopt;
    // Without minimum_taken the lower bound is exclusive: with a minimum of 0, "0" gives nothing
    // and "0.001" is kept.
    if (!minimum_taken && number == minimum) return std::nullopt;
    return number;
}

QString Number_Form(double minimum, double maximum, bool minimum_taken, const QString& unit) {
    // Whole values below 1e15 are printed through qint64, so they show no fraction or exponent:
    // 86400.0 gives "86400" and 0.5 gives "0.5". The limit keeps the cast inside qint64's range.
    const auto written = [](double n) {
        return std::abs(n) < 1e15 && n == std::trunc(n) ? QString::number(static_cast<qint64>(n))
                                                        : QString::number(n, 'g', QLocale::FloatingPointShortest);
    };
    QString form = unit.isEmpty() ? QStringLiteral("a number") : QStringLiteral("a number of ") + unit;
    // Example: (0, 86400, false, "seconds") gives "a number of seconds above 0 to 86400". An
    // infinite maximum leaves off the " to" part.
    form += (minimum_taken ? QStringLiteral(" from ") : QStringLiteral(" above ")) + written(minimum);
    if (std::isfinite(maximum)) form += QStringLiteral(" to ") + written(maximum);
    return form;
}

std::optional<int> Read_Tool_Options(QCommandLineParser& parser, const char* tool) {
    return Read_Tool_Options(parser, tool, QCoreApplication::arguments());
}

// A failed parse is answered first through its first unknown option, with its dashes put back: a
// one-letter name gets "-", a longer one "--".
std::optional<int> Read_Tool_Options(QCommandLineParser& parser, const char* tool, const QStringList& arguments) {
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return Bad_Argument(tool, (unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) +
                                          unknown.first());
        // "Missing value after '--from'.": the parser names the option in quotes.
        static const QRegularExpression kQuoted(QStringLiteral("'([^']+)'"));
        // The quoted option name goes to Bad_Argument. When the parser's text holds no quotes,
        // that whole text becomes the refusal line.
        const QRegularExpressionMatch quoted = kQuoted.match(parser.errorText());
        return quoted.hasMatch() ? Bad_Argument(tool, quoted.captured(1)) : Tool_Refusal(tool, parser.errorText());
    }
    // The parser's help option also answers to "-?" and "--help-all".
    for (const QString& name : parser.optionNames())
        if (name == QLatin1String("h") || name == QLatin1String("help") || name == QLatin1String("?") ||
            name == QLatin1String("help-all"))
            return Show_Usage(parser.helpText());
    // Help is looked for only after a successful parse, so an unknown option next to --help is
    // still refused with 2.
    return std::nullopt;
}

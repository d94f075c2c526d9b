#include "core/common/cycle_question.h"

#include <utility>

#include "core/common/prompts.h"
#include "core/common/texts.h"

namespace {
constexpr char kLine_End[] = "\r\n";
const Asking_About_Cycle* asked_about = nullptr;
}  // namespace

Asking_About_Cycle::Asking_About_Cycle(QString machine_name, QString cycle_line)
    : machine_name_(std::move(machine_name)), cycle_line_(std::move(cycle_line)), outer_(asked_about) {
    asked_about = this;
}

Asking_About_Cycle::~Asking_About_Cycle() { asked_about = outer_; }

QString Work_Order_Line(const QString& code) { return Get_Text(132) + QStringLiteral(": ") + code; }

QString Cycle_Number_Line(int32_t cycle) { return Get_Text(339) + QStringLiteral(": ") + QString::number(cycle); }

QString Cycle_Question(const QString& question) {
    if (!asked_about) return question;
    QString text = question + QLatin1String(kLine_End) + Get_Text(402) + QStringLiteral(": ") + asked_about->machine_name_;
    if (!asked_about->cycle_line_.isEmpty()) text += QLatin1String(kLine_End) + asked_about->cycle_line_;
    return text;
}

bool Ask_About_Cycle(const QString& question, int icon) { return Ask_Yes_No(Cycle_Question(question), icon, false); }

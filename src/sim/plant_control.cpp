#include "sim/plant.h"

namespace {

QString Error(const QString& text) { return QStringLiteral("error ") + text; }

std::optional<int> Call_Number(const QString& word) {
    if (word.compare(QLatin1String("every"), Qt::CaseInsensitive) == 0) return 0;
    bool ok = false;
    const int n = word.toInt(&ok);
    if (!ok || n < 1) return std::nullopt;
    return n;
}

}  // namespace

QString Sim_Plant::Control(const QString& command, Stepped_Clock* stepped) {
    const QStringList words = command.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return Error(QStringLiteral("empty command"));
    const QString verb = words[0].toLower();

    if (verb == QLatin1String("now")) return QStringLiteral("ok %1").arg(clock_.Now());
    if (verb == QLatin1String("step")) {
        bool ok = false;
        const double seconds = words.value(1).toDouble(&ok);
        if (!stepped) return Error(QStringLiteral("the clock is not stepped"));
        if (!ok || seconds < 0) return Error(QStringLiteral("step takes a number of seconds"));
        stepped->Advance(seconds);
        Update();
        return QStringLiteral("ok %1").arg(clock_.Now());
    }
    if (verb == QLatin1String("state") && words.size() == 1) {
        Update();
        QStringList lines;
        for (const auto& machine : machines_)
            lines << machine->Describe();
        return QStringLiteral("ok ") + lines.join(QStringLiteral(" | "));
    }

    Sim_Machine* machine = words.size() >= 2 ? Find(words[1]) : nullptr;
    if (!machine) return Error(QStringLiteral("no machine ") + words.value(1));
    Update();

    if (verb == QLatin1String("state")) return QStringLiteral("ok ") + machine->Describe();
    if (verb == QLatin1String("clear")) {
        machine->Faults().Clear();
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("peek") || verb == QLatin1String("poke")) {
        const auto where = machine->Parse_Address(words.value(2));
        if (!where)
            return Error(QStringLiteral("no address ") + words.value(2) + QStringLiteral(" on ") + machine->Id());
        if (verb == QLatin1String("peek")) return QStringLiteral("ok %1").arg(*machine->Peek(*where));
        bool ok = false;
        const int value = words.value(3).toInt(&ok);
        if (!ok || !machine->Poke(*where, value)) return Error(QStringLiteral("cannot write ") + words.value(2));
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("record-pace")) {
        auto* station = dynamic_cast<Pcd_Sterilizer_Model*>(machine);
        bool ok = false;
        const double seconds = words.value(2).toDouble(&ok);
        if (!station) return Error(machine->Id() + QStringLiteral(" is no PCD sterilizer"));
        if (!ok || seconds < 0 || seconds > 600) return Error(QStringLiteral("record-pace takes 0 to 600 seconds"));
        station->Set_Record_Pace(seconds);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("fault")) {
        const QString kind = words.value(2).toLower();
        if (kind == QLatin1String("refuse-writes")) {
            machine->Faults().Refuse_Writes();
            return QStringLiteral("ok");
        }
        if (kind == QLatin1String("corrupt")) {
            const auto where = machine->Parse_Address(words.value(3));
            bool ok = false;
            const int value = words.value(4).toInt(&ok);
            if (!where || !ok) return Error(QStringLiteral("fault corrupt takes an address and a value"));
            machine->Faults().Add_Corruption({*where, value});
            return QStringLiteral("ok");
        }
        const auto call = Call_Number(words.value(3));
        if (!call) return Error(QStringLiteral("fault takes a call number from 1 or \"every\""));
        const bool writes_only = kind.endsWith(QLatin1String("-write"));
        const QString how = writes_only ? kind.chopped(6) : kind;
        if (how == QLatin1String("fail"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Fail, *call, writes_only);
        else if (how == QLatin1String("late"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Late, *call, writes_only);
        else if (how == QLatin1String("drop"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Drop, *call, writes_only);
        else if (how == QLatin1String("silent"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Silent, *call, writes_only);
        else if (how == QLatin1String("garbage"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Garbage, *call, writes_only);
        else if (how == QLatin1String("bad-crc"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Bad_Crc, *call, writes_only);
        else if (how == QLatin1String("near-late"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Near_Late, *call, writes_only);
        else if (how == QLatin1String("noise-late"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Noise_Late, *call, writes_only);
        else if (how == QLatin1String("bad-crc-late"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Bad_Crc_Late, *call, writes_only);
        else if (how == QLatin1String("held"))
            machine->Faults().Add_Call_Fault(Call_Fault_Kind::Held, *call, writes_only);
        else
            return Error(QStringLiteral("unknown fault ") + kind);
        return QStringLiteral("ok");
    }
    return Error(QStringLiteral("unknown command ") + verb);
}

/*
 * Parses a simulator console log into a list of work orders for each machine. Each line that fits
 * the event form is split into plant seconds, machine id and event text. The event text is then
 * matched against the accepted, refused, finished and host-reset forms. Accepted and refused
 * events add a run, while finished and reset events change only that machine's latest run. Runs
 * and Machines then read the map, which only the constructor fills.
 */
#include "sim_run_log.h"

#include <QRegularExpression>

Sim_Run_Log::Sim_Run_Log(const QString& text) {
    // The seconds field takes whole digits only, and the machine name runs up to the first colon,
    // so a decimal time or a name with a colon makes the line skip.
    static const QRegularExpression line_form(QStringLiteral("^\\s*(\\d+)\\s+([SW]\\d+)\\s[^:]*:\\s(.*)$"));
    static const QRegularExpression accepted(
        QStringLiteral("^work order (\\S+) accepted, program (\\d+), operator (.*)$"));
    static const QRegularExpression refused(QStringLiteral("^work order (\\S+) refused$"));
    static const QRegularExpression finished(QStringLiteral("^cycle of (\\S+) finished (OK|FAILED)$"));
    for (const QString& line : text.split(u'\n')) {
        const auto parts = line_form.match(line.trimmed());
        if (!parts.hasMatch()) continue;
        const double at = parts.captured(1).toDouble();
        // Every machine with a matching line gets an entry here, so Machines lists it even when
        // none of its events is recognised.
        QList<Sim_Run>& runs = runs_[parts.captured(2)];
        const QString event = parts.captured(3);
        if (const auto m = accepted.match(event); m.hasMatch()) {
            Sim_Run run;
            run.Code = m.captured(1);
            run.Program = m.captured(2).toInt();
            run.Operator = m.captured(3);
            run.Accepted_At = at;
            runs << run;
        } else if (const auto r = refused.match(event); r.hasMatch()) {
            Sim_Run run;
            run.Code = r.captured(1);
            run.Refused = true;
            run.Accepted_At = at;
            runs << run;
        } else if (const auto f = finished.match(event); f.hasMatch()) {
            // A finished event whose code differs from the machine's latest run, or that comes
            // before any run, is dropped.
            if (!runs.isEmpty() && runs.back().Code == f.captured(1)) {
                runs.back().Finished = true;
                runs.back().Ok = f.captured(2) == QLatin1String("OK");
                runs.back().Finished_At = at;
            }
        } else if (event == QLatin1String("the host has reset the finished event")) {
            if (!runs.isEmpty() && runs.back().Finished) runs.back().Reset_By_Host = true;
        }
    }
}

QList<Sim_Run> Sim_Run_Log::Runs(const QString& id) const {
    const auto found = runs_.find(id);
    return found == runs_.end() ? QList<Sim_Run>() : found->second;
}

QStringList Sim_Run_Log::Machines() const {
    QStringList ids;
    for (const auto& [id, runs] : runs_) ids << id;
    return ids;
}

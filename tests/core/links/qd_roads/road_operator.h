#pragma once
// The person at the plant on a random road: every notice and box is kept with the time it came,
// each question about one machine is kept whole (its fields too) and answered when the road says,
// with the choice it says; a box that holds the polls (the acknowledgement failure) is answered
// "try again" a few times, then "no".

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/common/machine_questions.h"
#include "core/common/prompts.h"

struct Road_Question {
    int Id = 0;
    Machine_Question Question;
    int64_t Opened_At = 0;
    std::optional<int64_t> Closed_At;
    std::optional<int64_t> Answer_At;  // when the person will answer; none: never
    int Choice = 0;
    std::optional<int64_t> Answered_At;
};

class Road_Operator final : public Prompts {
public:
    Road_Operator() { Set_Prompts(this); }
    ~Road_Operator() override { Set_Prompts(nullptr); }

    void Show_Message(const QString& text, int icon) override;
    bool Ask_Yes_No(const QString& text, int icon, bool default_no) override;
    void Show_Notices(const QStringList& texts, int icon) override;
    std::unique_ptr<Progress_Window> Open_Progress(const QString& title, const QString& message, int steps, int icon,
                                                   int min_width) override;
    void Open_Machine_Question(int id, const Machine_Question& question) override;
    void Close_Machine_Question(int id) override;

    // Answers every question whose time has come.
    void Answer_Due(int64_t now);
    // The program stopped: its questions are gone.
    void Close_All(int64_t now);

    // Set by the road: the time now, and when and how a new question is answered.
    std::function<int64_t()> Now;
    std::function<void(Road_Question&)> Plan_Answer;

    QList<Road_Question> questions;
    QStringList messages;  // "<time> <text>"
    QStringList notices;
    QStringList boxes;

private:
    QString last_box_;
    int same_box_ = 0;
};

#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

namespace {

class Counting_Progress final : public Progress_Window {
public:
    Counting_Progress(int* steps, int* paints, int max, QList<int>* percents)
        : steps_(steps), paints_(paints), max_(max), percents_(percents) {}
    void Step() override {
        if (Moved()) ++*paints_;
    }
    void Set_Percent(int percent) override { percents_->append(Clamped_Percent(percent)); }
    void Advance() override { Moved(); }
    void Repaint() override { ++*paints_; }

private:
    bool Moved() {
        if (done_ >= max_) return false;
        ++done_;
        ++*steps_;
        return true;
    }
    int* steps_;
    int* paints_;
    int max_;
    int done_ = 0;
    QList<int>* percents_;
};

}  // namespace

Scripted_Prompts::Scripted_Prompts() { Set_Prompts(this); }

Scripted_Prompts::~Scripted_Prompts() {
    Set_Prompts(nullptr);
    for (const Step& step : script_)
        ADD_FAILURE() << "expected " << (step.question ? "question" : "message") << " never came: "
                      << step.text.toStdString();
}

Scripted_Prompts& Scripted_Prompts::Expect_Message(const QString& text, int icon) {
    script_.push_back({false, text, icon, false});
    return *this;
}

Scripted_Prompts& Scripted_Prompts::Expect_Message_Starting(const QString& prefix, int icon) {
    script_.push_back({false, prefix, icon, false, true});
    return *this;
}

Scripted_Prompts& Scripted_Prompts::Expect_Question(const QString& text, bool yes, int icon) {
    script_.push_back({true, text, icon, yes});
    return *this;
}

void Scripted_Prompts::Show_Message(const QString& text, int icon) {
    log_.append(QStringLiteral("message[%1]: %2").arg(icon).arg(text));
    Take_Message(text, icon, true);
}

void Scripted_Prompts::Show_Notices(const QStringList& texts, int icon) {
    notice_windows_.append(texts);
    for (const QString& text : texts) {
        log_.append(QStringLiteral("notice[%1]: %2").arg(icon).arg(text));
        Take_Message(text, icon, texts.size() == 1);
    }
}

void Scripted_Prompts::Take_Message(const QString& text, int icon, bool check_icon) {
    if (script_.empty() || script_.front().question) {
        ADD_FAILURE() << "unexpected message: " << text.toStdString();
        return;
    }
    const Step step = script_.front();
    script_.pop_front();
    if (step.prefix) {
        EXPECT_TRUE(text.startsWith(step.text)) << text.toStdString();
    } else {
        EXPECT_EQ(step.text.toStdString(), text.toStdString());
    }
    if (check_icon) {
        EXPECT_EQ(step.icon, icon) << "icon of message " << text.toStdString();
    }
}

bool Scripted_Prompts::Ask_Yes_No(const QString& text, int icon, bool) {
    log_.append(QStringLiteral("question: ") + text);
    if (script_.empty() || !script_.front().question) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const Step step = script_.front();
    script_.pop_front();
    EXPECT_EQ(step.text.toStdString(), text.toStdString());
    EXPECT_FALSE(step.stays_open) << "asked in a box that holds the polls: " << text.toStdString();
    if (step.icon >= 0) {
        EXPECT_EQ(step.icon, icon) << "icon of question " << text.toStdString();
    }
    return step.answer;
}

Scripted_Prompts& Scripted_Prompts::Expect_Machine_Question(const QString& text, int icon, const QStringList& choices) {
    Step step{true, text, icon, false};
    step.stays_open = true;
    step.choices = choices;
    script_.push_back(step);
    return *this;
}

void Scripted_Prompts::Open_Machine_Question(int id, const Machine_Question& question) {
    log_.append(QStringLiteral("open question: ") + question.Text);
    if (script_.empty() || !script_.front().question) {
        ADD_FAILURE() << "unexpected question: " << question.Text.toStdString();
        return;
    }
    const Step step = script_.front();
    script_.pop_front();
    EXPECT_EQ(step.text.toStdString(), question.Text.toStdString());
    if (step.icon >= 0) {
        EXPECT_EQ(step.icon, question.Icon) << "icon of question " << question.Text.toStdString();
    }
    if (!step.choices.isEmpty()) {
        EXPECT_EQ(step.choices, question.Choices) << question.Text.toStdString();
    }
    if (step.stays_open) {
        open_questions_.append({id, question.Text});
        return;
    }
    ::Answer_Machine_Question(id, step.answer ? 0 : static_cast<int>(question.Choices.size()) - 1);
}

void Scripted_Prompts::Close_Machine_Question(int id) {
    for (qsizetype i = 0; i < open_questions_.size(); ++i) {
        if (open_questions_[i].id != id) continue;
        log_.append(QStringLiteral("closed unanswered: ") + open_questions_[i].text);
        open_questions_.removeAt(i);
        return;
    }
}

void Scripted_Prompts::Answer_Open_Question(const QString& text, int choice) {
    for (qsizetype i = 0; i < open_questions_.size(); ++i) {
        if (open_questions_[i].text != text) continue;
        const int id = open_questions_[i].id;
        open_questions_.removeAt(i);
        log_.append(QStringLiteral("answered %1: ").arg(choice) + text);
        ::Answer_Machine_Question(id, choice);
        return;
    }
    ADD_FAILURE() << "no such question stands open: " << text.toStdString();
}

QStringList Scripted_Prompts::Open_Questions() const {
    QStringList texts;
    for (const Open_Question& question : open_questions_) texts << question.text;
    return texts;
}

std::unique_ptr<Progress_Window> Scripted_Prompts::Open_Progress(const QString& title, const QString& message,
                                                                 int steps, int, int) {
    log_.append(QStringLiteral("progress: %1/%2").arg(title, message));
    return std::make_unique<Counting_Progress>(&progress_steps_, &progress_paints_, steps, &progress_percents_);
}

#pragma once
// Everything the core needs from a person goes through Prompts: notices, Yes/No questions and
// progress windows. The windows implement it with Qt; tests with a script of expected answers.

#include <QString>
#include <QStringList>
#include <memory>

struct Machine_Question;

// Icon codes of notices and progress windows.
enum Icon_Code : int {
    Icon_None = 0,
    Icon_Critical = 1,
    Icon_Exclamation = 2,
    Icon_Information = 3,
    Icon_Question = 4,
    Icon_Printer = 5,
};

// Message-box style values some callers pass instead of an icon code: 16, 32, 48 and 64 give the
// critical, question, exclamation and information icons; any other value is the icon code itself.
int Icon_From_Style(int style);

// One progress window (the shared one or a private one of a download).
class Progress_Window {
public:
    virtual ~Progress_Window() = default;
    // Advances the bar by one step and paints the window; a step beyond the maximum changes nothing.
    virtual void Step() = 0;
    // Sets the bar to `percent` of its length; values outside 0 to 100 are taken as 0 or 100.
    virtual void Set_Percent(int percent) = 0;
    // Advances the bar without painting the window: for loops that paint every so many steps.
    virtual void Advance() { Step(); }
    // Paints the window now, its bar where it stands.
    virtual void Repaint() {}
};

// `percent` within 0 to 100.
inline int Clamped_Percent(int percent) { return percent < 0 ? 0 : percent > 100 ? 100 : percent; }

class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal notice with one Ok button and the given icon code.
    virtual void Show_Message(const QString& text, int icon) = 0;

    // A modal Yes/No question with the given icon code; true for Yes. `default_no` puts the focus on No.
    virtual bool Ask_Yes_No(const QString& text, int icon, bool default_no) = 0;

    // Opens a progress window; it stays until the returned object is destroyed. `steps` below 1
    // shows no bar; `min_width` is in twips (0 = none).
    virtual std::unique_ptr<Progress_Window> Open_Progress(const QString& title, const QString& message,
                                                           int steps, int icon, int min_width) = 0;

    // Notices a person must act on, shown together between polls. A window may stay open while the
    // polls go on; by default one modal notice lists them, a blank line between two.
    virtual void Show_Notices(const QStringList& texts, int icon) {
        Show_Message(texts.join(QStringLiteral("\r\n\r\n")), icon);
    }

    // A question about one machine that does not hold the polls (machine_questions.h): a window
    // that waits for its answer opens and the call returns at once; the person's choice is handed
    // to Answer_Machine_Question(id, choice) whenever it comes. By default the question is asked at
    // once in the modal question box: with two choices as Yes (the first) or No, with more as one
    // Yes/No question per choice in turn, the last taken when every other is refused.
    virtual void Open_Machine_Question(int id, const Machine_Question& question);
    // Closes the window of question `id` without an answer (the program ends, or nothing waits on
    // it any more).
    virtual void Close_Machine_Question(int id) { (void)id; }
};

// The active implementation. Until one is installed, notices go to the standard error stream and
// every question is answered No.
Prompts& Active_Prompts();
// The implementation installed, also while prompts are quiet: for closing what it opened.
Prompts& Installed_Prompts();
void Set_Prompts(Prompts* prompts);

// `code` is an icon code or a style value (Icon_From_Style).
void Show_Message(const QString& text, int code);
bool Ask_Yes_No(const QString& text, int icon = Icon_Question, bool default_no = false);

// The shared progress window of the main window.
void Show_Fast_Message(const QString& title, const QString& message, int steps, int icon, int min_width);
void Step_Progress();
void Close_Fast_Message();

// While one exists, a link that does not answer is not told to anybody: a cycle left on its machine
// after link faults is tried again silently, and only a download that gets through may ask anything.
class Quiet_Link_Faults {
public:
    Quiet_Link_Faults();
    ~Quiet_Link_Faults();
    Quiet_Link_Faults(const Quiet_Link_Faults&) = delete;
    Quiet_Link_Faults& operator=(const Quiet_Link_Faults&) = delete;

private:
    bool outer_;
};
// True also while prompts are quiet (below).
bool Link_Faults_Quiet();
// True while nobody is shown anything (Quiet_Prompts).
bool Prompts_Quiet();

// While one exists nobody is shown anything: notices go unseen, every question is answered No
// without a box and progress windows stay closed. For the silent tries of a cycle the operator has
// answered for already.
class Quiet_Prompts {
public:
    Quiet_Prompts();
    ~Quiet_Prompts();
    Quiet_Prompts(const Quiet_Prompts&) = delete;
    Quiet_Prompts& operator=(const Quiet_Prompts&) = delete;

private:
    bool outer_;
};

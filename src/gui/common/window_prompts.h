#pragma once
// The windows through which the core asks the operator: notices in MyMsgBoxF (the notices a person
// must act on in one that does not hold the polls), Yes/No questions in the system's question box,
// progress in FastMessages, questions about one machine in a question box that does not hold the
// polls.

#include "core/common/prompts.h"

class Window_Prompts final : public Prompts {
public:
    void Show_Message(const QString& text, int icon) override;
    // Captioned Text 4 like every notice; Yes and No buttons, the focus on No when `default_no`.
    bool Ask_Yes_No(const QString& text, int icon, bool default_no) override;
    // A MyMsgBoxF that is not modal: the call returns at once, so the polling timer and every
    // machine's poll go on while it is open. Notices told while one is open wait for its Ok, then
    // open together in the next one.
    void Show_Notices(const QStringList& texts, int icon) override;
    // A question box that is not modal, one button per choice in order: the call returns at once and
    // the polls go on; the choice clicked answers it and closes the box. Escape and the title bar's
    // close button do not close it.
    void Open_Machine_Question(int id, const Machine_Question& question) override;
    void Close_Machine_Question(int id) override;
    // A new FastMessages window; closing it (destroying the result) repaints the main window's
    // active child window.
    std::unique_ptr<Progress_Window> Open_Progress(const QString& title, const QString& message, int steps, int icon,
                                                   int min_width) override;
};

// Makes the windows answer for the core from now on (for the whole run).
void Install_Window_Prompts();

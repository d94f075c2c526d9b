/*
 * Picks the Prompts implementation that answers the core: the installed one, else a console one
 * that writes to standard error and answers No, and while a Quiet_Prompts exists, one that shows
 * nothing and answers No. The free functions all go through Active_Prompts, so a quiet scope
 * overrides any installed implementation. One shared progress window is held at file scope. Both
 * quiet classes save the flag they found and restore it when destroyed, so nested scopes unwind to
 * the outer state.
 */
#include "core/common/prompts.h"

#include <cstdio>

namespace {

class Console_Progress final : public Progress_Window {
public:
    void Step() override {}
    void Set_Percent(int) override {}
};

class Console_Prompts final : public Prompts {
public:
    void Show_Message(const QString& text, int) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    // Answers No even when `default_no` is false, and prints that it did so.
    bool Ask_Yes_No(const QString& text, int, bool) override {
        std::fprintf(stderr, "%s [answered No]\n", text.toLocal8Bit().constData());
        return false;
    }
    // The console shows no window, so its progress object ignores every step and percentage.
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return std::make_unique<Console_Progress>();
    }
};

// Stands in for the person while prompts are quiet.
class Unseen_Prompts final : public Prompts {
public:
    void Show_Message(const QString&, int) override {}
    bool Ask_Yes_No(const QString&, int, bool) override { return false; }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return std::make_unique<Console_Progress>();
    }
};

Console_Prompts console_prompts;
Unseen_Prompts unseen_prompts;
Prompts* active = nullptr;
bool prompts_quiet = false;
std::unique_ptr<Progress_Window> shared_progress;

}  // namespace

// Style values never overlap the icon codes 0 to 5: 48 gives Icon_Exclamation (2), and 2 passes
// through unchanged as 2.
int Icon_From_Style(int style) {
    switch (style) {
        case 16: return Icon_Critical;
        case 32: return Icon_Question;
        case 48: return Icon_Exclamation;
        case 64: return Icon_Information;
        default: return style;
    }
}

Prompts& Active_Prompts() {
    // Quiet is checked first, so it wins over an installed implementation.
    if (prompts_quiet) return unseen_prompts;
    return active ? *active : console_prompts;
}

// Ignores the quiet flag, so a window opened before a quiet scope can still be closed by the
// implementation that opened it.
Prompts& Installed_Prompts() { return active ? *active : console_prompts; }

void Set_Prompts(Prompts* prompts) {
    // The shared window was opened by the previous implementation, so it is dropped before the
    // switch.
    shared_progress.reset();
    active = prompts;
}

void Show_Message(const QString& text, int code) { Active_Prompts().Show_Message(text, Icon_From_Style(code)); }

bool Ask_Yes_No(const QString& text, int icon, bool default_no) {
    return Active_Prompts().Ask_Yes_No(text, icon, default_no);
}

void Show_Fast_Message(const QString& title, const QString& message, int steps, int icon, int min_width) {
    // The shared window keeps the layout it opened with; callers close it first.
    if (shared_progress) return;
    shared_progress = Active_Prompts().Open_Progress(title, message, steps, icon, min_width);
}

void Step_Progress() {
    if (shared_progress) shared_progress->Step();
}

void Close_Fast_Message() { shared_progress.reset(); }

namespace {
bool link_faults_quiet = false;
}  // namespace

// Keeps the outer value so that an inner scope's end does not clear an outer one.
Quiet_Link_Faults::Quiet_Link_Faults() : outer_(link_faults_quiet) { link_faults_quiet = true; }

Quiet_Link_Faults::~Quiet_Link_Faults() { link_faults_quiet = outer_; }

bool Link_Faults_Quiet() { return link_faults_quiet || prompts_quiet; }

bool Prompts_Quiet() { return prompts_quiet; }

Quiet_Prompts::Quiet_Prompts() : outer_(prompts_quiet) { prompts_quiet = true; }

Quiet_Prompts::~Quiet_Prompts() { prompts_quiet = outer_; }

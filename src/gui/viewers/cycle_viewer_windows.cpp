#include "gui/viewers/cycle_viewer_windows.h"

#include <QPointer>

#include "core/links/cycle_viewers.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "gui/viewers/washing_graph.h"

namespace {

template <class Window>
class Viewer_Window final : public Cycle_Viewer {
public:
    explicit Viewer_Window(QString name) : name_(std::move(name)) {}

    bool Is_Loaded() const override { return Is_Form_Loaded(name_); }

    void Load() override {
        // A fresh window each time: one the operator has open may sit in a box of its own handler,
        // and the unload only hid it.
        window_ = new Window();
        window_->setObjectName(name_);
        window_->Source = Source;
        window_->Codice_Commessa = Codice_Commessa;
        window_->Filename = Filename;
        window_->Which_Cycle = Last_Cycle ? Cycle_Choice::Last : Cycle_Choice::First;
        Add_To_Main_Area(window_);
        const Window_Use_Guard in_use(window_);
        window_->Load(false);
        if (!window_) {
            Result_Code = 1;
            return;
        }
        Verbose = window_->Verbose;
        Result_Code = window_->Result_Code;
    }

    void Unload() override { Unload_Form(Find_Form(name_)); }

    void Print_Command_Click() override {
        Print([](Window& window) { window.Print_Command_Click(); });
    }
    void Print_240mmh_Command_Click() override {
        if constexpr (requires(Window& window) { window.Print_240mmh_Command_Click(); })
            Print([](Window& window) { window.Print_240mmh_Command_Click(); });
    }
    void Print_Events_Command_Click() override {
        Print([](Window& window) { window.Print_Events_Command_Click(); });
    }

private:
    template <class Action>
    void Print(Action action) {
        if (!window_) return;
        window_->Verbose = Verbose;
        const Window_Use_Guard in_use(window_);
        action(*window_);
    }

    QString name_;
    QPointer<Window> window_;
};

class Viewer_Windows final : public Cycle_Viewers {
public:
    Cycle_Viewer& Graph() override { return graph_; }
    Cycle_Viewer& Washing_Graph() override { return washing_graph_; }

private:
    Viewer_Window<::Graph> graph_{kSterilizer_Viewer};
    Viewer_Window<::Washing_Graph> washing_graph_{kWasher_Viewer};
};

}  // namespace

void Install_Cycle_Viewer_Windows() {
    static Viewer_Windows windows;
    Set_Cycle_Viewers(&windows);
}

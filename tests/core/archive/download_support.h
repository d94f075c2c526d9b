#pragma once
// What the download tests share: a small simulated plant (a PCD sterilizer, a panel sterilizer and
// a washer) on a stepped clock, reached in-process through transports that record every read; the
// archive folder; and an operator that records the progress windows and answers the questions a
// test gives it, failing the test on any other.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/common/prompts.h"
#include "core/links/polling_window.h"
#include "sim/in_process_links.h"
#include "sim/panel_sterilizer_model.h"
#include "sim/washer_model.h"
#include "support/temp_app_dir.h"

// Panel reads as "area:address+count", Saia reads as "R2050+1" or "DB4100+96".
class Recording_Panel_Transport final : public Panel_Transport {
public:
    explicit Recording_Panel_Transport(Panel_Transport& inner) : inner_(inner) {}
    int32_t Init(int32_t a, int32_t b, int32_t c, int32_t d) override { return inner_.Init(a, b, c, d); }
    void Close() override { inner_.Close(); }
    int32_t Read_Words(const QString& ip_address, int32_t area, int32_t address, int32_t count, int32_t mode,
                       std::vector<int16_t>& words) override;
    int32_t Write_Words(const QString& ip_address, int32_t area, int32_t address, const std::vector<int16_t>& words,
                        int32_t mode) override {
        return inner_.Write_Words(ip_address, area, address, words, mode);
    }
    QStringList Reads;

private:
    Panel_Transport& inner_;
};

class Recording_Saia_Transport final : public Saia_Transport {
public:
    explicit Recording_Saia_Transport(Saia_Transport& inner) : inner_(inner) {}
    int32_t Open_Port(int32_t port, int32_t baud) override { return inner_.Open_Port(port, baud); }
    void Close_Port(int32_t port) override { inner_.Close_Port(port); }
    int32_t Read(int32_t port_index, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                 std::vector<int32_t>& values) override;
    int32_t Write_Flags(int32_t port_index, int32_t station, int32_t first, const std::vector<int32_t>& values) override {
        return inner_.Write_Flags(port_index, station, first, values);
    }
    uint64_t Out_Of_Step_Count(int32_t port) const override { return inner_.Out_Of_Step_Count(port); }
    void Await_Quiet(int32_t port) override { inner_.Await_Quiet(port); }
    QStringList Reads;
    // Data blocks that deliver only this many of the values asked for.
    std::map<int32_t, int32_t> Short_Blocks;

private:
    Saia_Transport& inner_;
};

struct Progress_Record {
    QString Message;
    int Max = 0;
    int Steps = 0;  // steps asked for, also those beyond the maximum
    bool Open = true;
};

class Download_Operator final : public Prompts {
public:
    Download_Operator();
    ~Download_Operator() override;

    // The next question must be exactly `text`; `before` runs before the answer is given.
    Download_Operator& Expect_Question(const QString& text, bool yes, std::function<void()> before = {});
    // The same for a question that carries a system error: it must begin with `prefix`.
    Download_Operator& Expect_Question_Starting(const QString& prefix, bool yes, std::function<void()> before = {});
    Download_Operator& Expect_Message(const QString& text, int icon);

    void Show_Message(const QString& text, int icon) override;
    bool Ask_Yes_No(const QString& text, int icon, bool default_no) override;
    std::unique_ptr<Progress_Window> Open_Progress(const QString& title, const QString& message, int steps, int icon,
                                                   int min_width) override;

    // Every window opened, in order: "message max/steps", with " open" while not closed.
    QStringList Windows() const;
    bool Any_Window_Open() const;
    QStringList Log;

private:
    struct Expected {
        bool Question;
        QString Text;
        int Icon;
        bool Yes;
        std::function<void()> Before;
        bool Prefix = false;
    };
    std::deque<Expected> script_;
    std::vector<std::shared_ptr<Progress_Record>> windows_;
};

// The main window's side as far as the downloads reach it: the text of the sterilizer lamp.
class Lamp_Text_Recorder final : public Polling_Window {
public:
    void Set_Machine_Menu(Machine_Family, const std::vector<Machine_Menu_Entry>&, bool) override {}
    void Set_Lamp_Text(Machine_Family family, const QString& text) override {
        if (family == Machine_Family::Sterilizers) Sterilizer_Lamp_Text = text;
    }
    void Set_Lamp_Picture(Machine_Family, Lamp_Picture) override {}
    void Set_Polling_Interval(int) override {}
    void Set_Polling_Timer(bool) override {}
    void Notify_Views(Machine_Family, int, const QString&) override {}
    QString Sterilizer_Lamp_Text;
};

class Download_Plant {
public:
    // Settings: S1 "PCD One" station 5 on COM2 (F001), S2 "Panel One" at 127.0.0.21 (F002), W1
    // "Washer One" at 127.0.0.31 (W001, factor 0.1), programs 1 to 3 of both sterilizers named.
    // English texts, "." as decimal separator, every line scrambled with key 32. The first work
    // order comes at 10 s, a cycle lasts 100 s.
    Download_Plant();
    ~Download_Plant();

    void Step(double seconds);
    Pcd_Sterilizer_Model& Pcd();
    Panel_Sterilizer_Model& Panel_Sterilizer();
    Washer_Model& Washer();

    QString Archive_Path(const QString& name) const;
    QByteArray File_Bytes(const QString& name) const;
    QStringList Plain_Lines(const QString& name) const;
    QStringList Archive_Files() const;
    void Write_File(const QString& name, const QByteArray& bytes) const;

    Temp_App_Dir dir;
    Stepped_Clock clock;
    Sim_Plant plant{clock};
    Sim_Saia_Transport sim_saia{plant};
    Sim_Panel_Transport sim_panel{plant};
    Recording_Saia_Transport saia{sim_saia};
    Recording_Panel_Transport panel{sim_panel};
    Lamp_Text_Recorder main_window;

private:
    std::unique_ptr<Scoped_Saia_Transport> saia_scope_;
    std::unique_ptr<Scoped_Panel_Transport> panel_scope_;
    std::unique_ptr<Scoped_Polling_Window> window_scope_;
};

// The plain lines of a golden file under tests/data/downloads. With VORANDEL_UPDATE_GOLDEN set in
// the environment the file is first written from `actual` (to renew it after a deliberate change).
QStringList Golden_Lines(const QString& name, const QStringList& actual);

// The stored bytes of plain lines as the downloads write them with key 32.
QByteArray Stored_Lines(const QStringList& lines);

// Whether the bytes hold a CR not followed by LF: a line end of its own to a reader, as a write torn
// between CR and LF leaves.
bool Has_Lone_Cr(const QByteArray& bytes);

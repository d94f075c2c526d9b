#pragma once
// What one repaint of a live window writes, control by control and in the order it writes it: a
// window applies it to its widgets and keeps everything the repaint leaves out as it was. Colours
// are BGR values as the settings and the machines give them; places and sizes are twips.

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <deque>

inline constexpr int32_t kColor_Green = 0x00FF00;
inline constexpr int32_t kColor_Red = 0x0000FF;
inline constexpr int32_t kColor_Light_Yellow = 0x80FFFF;  // the overview grids' neutral colour
inline constexpr int32_t kColor_Button_Face = static_cast<int32_t>(0x8000000F);  // system colour

struct Control_Paint {
    std::optional<QString> Caption;
    std::optional<int32_t> Back_Color;
    std::optional<bool> Visible;
    std::optional<int> Pressed;     // enhanced buttons: 1 pressed, 0 released
    std::optional<double> Value;    // a bar gauge's current value, a slider's position
    std::optional<double> Left;     // a mark's horizontal place (both ends of a line, a label's left)
    std::optional<int> Width;       // a fill's width
    std::optional<QString> Picture; // the file name of the picture to show; "" clears it
};

class View_Paint {
public:
    // The paint of a control, made on first use; a later write to the same property wins. The
    // reference stays valid while further controls are added.
    Control_Paint& operator[](const QString& control);
    // nullptr when the repaint does not touch the control.
    const Control_Paint* Find(const QString& control) const;
    const std::deque<std::pair<QString, Control_Paint>>& Controls() const { return controls_; }

private:
    std::deque<std::pair<QString, Control_Paint>> controls_;
};

// A live window's state that its repaint reads besides the record.
struct Window_State {
    int32_t Default_Back_Color = kColor_Light_Yellow;
    QString Alarm_Tag;  // the traffic-light file shown, "" for none
};

// A value's place on a scale of `width` twips from `min` to `max`: width x (value - min) / (max -
// min), rounded to whole twips (halves to even) and kept within 0 to width. A scale whose two ends
// are equal, or a value that is no number, gives 0.
int Scale_Offset(double value, double min, double max, int width);

// Rounds to the nearest whole number, halves to the even neighbour.
double Round_Half_Even(double value);

// Text 429 "Alarm on" in upper case, the alarm of every live view.
QString Alarm_On_Text();

// The head of a live window's view without data: the link state (Text 419 on red while the
// machine is polled, Text 399 on the neutral colour while not), "- - -" in the work-order, operator,
// program, step (`step_box`) and state boxes, the state box neutral, the light cleared and "--:--"
// in both time labels. Returns whether the machine is polled.
bool Paint_No_Data_Head(View_Paint& p, bool enabled, const Window_State& window, const char* step_box);

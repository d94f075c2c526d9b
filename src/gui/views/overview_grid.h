#pragma once
// The two overview grids: Sterilizzatori_Form (every sterilizer numbered below 100) and
// Lavatrici_Form (every washer), one row per machine. Rows are painted one at a time by
// Update_Machine; two buttons switch the polling of the whole family; a double-click on a row opens
// that machine's live window, or brings its open one forward.

#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <vector>

#include "core/links/polling_window.h"
#include "gui/app/view_notices.h"

class Overview_Grid : public QWidget, public Machine_Overview {
    Q_OBJECT
public:
    void Update_Machine(int16_t machine) override;

    QTableWidget* Macchine_Grid;
    QPushButton* Enable_All_Command;
    QPushButton* Disable_All_Command;
    QPushButton* Exit_Command;

    void Enable_All_Command_Click();
    void Disable_All_Command_Click();
    // The double-click on a data row (0-based row of the table).
    void Macchine_Grid_DblClick(int row);
    // The machine a data row shows; 0 for none.
    int Row_Machine(int row) const;
    // The row that shows a machine; -1 for none.
    int Machine_Row(int machine) const;

    // The window's size in twips as its frame has it (border and caption included).
    void Resize_To(int width, int height);

protected:
    explicit Overview_Grid(Machine_Family family, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

private:
    void Load_Captions();
    void Fill_Grid();
    void Switch_All(bool enabled);
    void Place_Controls(int width, int height);

    const Machine_Family family_;
    std::vector<int> rows_;
};

class Sterilizzatori_Form : public Overview_Grid {
    Q_OBJECT
public:
    explicit Sterilizzatori_Form(QWidget* parent = nullptr) : Overview_Grid(Machine_Family::Sterilizers, parent) {}
};

class Lavatrici_Form : public Overview_Grid {
    Q_OBJECT
public:
    explicit Lavatrici_Form(QWidget* parent = nullptr) : Overview_Grid(Machine_Family::Washers, parent) {}
};

// Twips that a grid's frame adds to its inner area.
inline constexpr int kGrid_Frame_Width = 120;
inline constexpr int kGrid_Frame_Height = 450;

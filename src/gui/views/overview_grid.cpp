#include "gui/views/overview_grid.h"

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiSubWindow>
#include <algorithm>
#include <QResizeEvent>
#include <QStyle>

#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/views/overview_rows.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/views/view_controls.h"
#include "gui/views/view_makers.h"

namespace {

constexpr int32_t kLight_Green = 0xC0FFC0;
constexpr int32_t kLight_Red = 0xC0C0FF;
constexpr int32_t kLight_Blue = 0xFFC0C0;
constexpr int32_t kHeader_Green = 0x80FF80;

QPushButton* Command(QWidget* parent, const char* name, QStyle::StandardPixmap picture, int32_t back) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(picture));
    QFont font = button->font();
    font.setPointSizeF(9.75);
    button->setFont(font);
    if (back >= 0) Set_Back_Color(button, back);
    return button;
}

}  // namespace

Overview_Grid::Overview_Grid(Machine_Family family, QWidget* parent) : QWidget(parent), family_(family) {
    const bool sterilizers = family == Machine_Family::Sterilizers;
    setObjectName(sterilizers ? QStringLiteral("Sterilizzatori_Form") : QStringLiteral("Lavatrici_Form"));
    setAttribute(Qt::WA_DeleteOnClose);
    Set_Back_Color(this, sterilizers ? kLight_Green : kLight_Blue);
    Macchine_Grid = new QTableWidget(this);
    Macchine_Grid->setObjectName(QStringLiteral("Macchine_Grid"));
    Macchine_Grid->setColumnCount(5);
    Macchine_Grid->verticalHeader()->hide();
    Macchine_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Macchine_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Macchine_Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A poll's paint makes its row current without scrolling the grid or hiding a cell's colour.
    Macchine_Grid->setAutoScroll(false);
    // The empty area below the last row takes the window's colour; every cell is painted neutral.
    Set_Back_Color(Macchine_Grid->viewport(), sterilizers ? kLight_Green : kLight_Blue);
    const QColor header = Bgr_Color(sterilizers ? kHeader_Green : kLight_Blue);
    Macchine_Grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; border: 1px solid gray; padding-left: 3px; }")
            .arg(header.name()));
    Enable_All_Command = Command(this, "Enable_All_Command", QStyle::SP_DialogApplyButton, kLight_Green);
    Disable_All_Command = Command(this, "Disable_All_Command", QStyle::SP_DialogCancelButton, kLight_Red);
    Exit_Command = Command(this, "Exit_Command", QStyle::SP_DialogCloseButton, -1);
    connect(Enable_All_Command, &QPushButton::clicked, this, [this] { Enable_All_Command_Click(); });
    connect(Disable_All_Command, &QPushButton::clicked, this, [this] { Disable_All_Command_Click(); });
    connect(Exit_Command, &QPushButton::clicked, this, [this] { Unload_Form(this); });
    // The row double-clicked is the machine opened, whatever a poll's repaint made current since.
    connect(Macchine_Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Macchine_Grid_DblClick(row); });
    Install_Form_Key_Preview(this, kKeys_Esc_Only);

    Resize_To(11535, 4620);
    Load_Captions();
    Fill_Grid();
}

void Overview_Grid::Resize_To(int width, int height) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->resize(To_Pixels(width), To_Pixels(height));
    else
        resize(To_Pixels(width - kGrid_Frame_Width), To_Pixels(height - kGrid_Frame_Height));
    Place_Controls(width, height);
}

void Overview_Grid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The rules read the window's outer size, as its frame has it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        Place_Controls(To_Twips(frame->width()), To_Twips(frame->height()));
    else
        Place_Controls(To_Twips(event->size().width()) + kGrid_Frame_Width,
                       To_Twips(event->size().height()) + kGrid_Frame_Height);
}

void Overview_Grid::Place_Controls(int width, int height) {
    // A step that would give a negative size is skipped.
    const int button_height = 975;
    int top = Enable_All_Command->property("top_twips").isValid() ? Enable_All_Command->property("top_twips").toInt() : 3420;
    int grid_height = Macchine_Grid->property("height_twips").isValid() ? Macchine_Grid->property("height_twips").toInt() : 3135;
    if (height >= 3000) {
        top = height - button_height - 600;
        grid_height = height - button_height - 800;
    }
    Enable_All_Command->setProperty("top_twips", top);
    Macchine_Grid->setProperty("height_twips", grid_height);
    Set_Twips_Geometry(Enable_All_Command, 120, top, 3675, button_height);
    Set_Twips_Geometry(Disable_All_Command, 3840, top, 3675, button_height);
    const int exit_width = width - 3675 - 3675 - 640;
    if (exit_width > 0) Set_Twips_Geometry(Exit_Command, 7560, top, exit_width, button_height);
    Exit_Command->setVisible(exit_width > 900);
    const int grid_width = width - 570;
    if (grid_width > 0) Set_Twips_Geometry(Macchine_Grid, 120, 120, grid_width, grid_height);
}

void Overview_Grid::Load_Captions() {
    const bool sterilizers = family_ == Machine_Family::Sterilizers;
    setWindowTitle(sterilizers ? Strip_Ampersands(Get_Text(177.5)) : Get_Text(402.5));
    Enable_All_Command->setText(Strip_Ampersands(Get_Text(386.5)));
    Disable_All_Command->setText(Strip_Ampersands(Get_Text(387.5)));
    Exit_Command->setText(Strip_Ampersands(Get_Text(156)));
}

void Overview_Grid::Fill_Grid() {
    const bool sterilizers = family_ == Machine_Family::Sterilizers;
    Macchine_Grid->setHorizontalHeaderLabels({sterilizers ? Get_Text(323) : Get_Text(402.5), Get_Text(403),
                                              Get_Text(132), Get_Text(407), Get_Text(408)});
    const int widths[5] = {2000, 2500, 1800, 2300, 2200};
    for (int c = 0; c < 5; ++c) Macchine_Grid->setColumnWidth(c, To_Pixels(widths[c]));
    Macchine_Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Macchine_Grid->horizontalHeader()->setFixedHeight(To_Pixels(400));
    // The grid's own small type, not the desktop's (which differs from machine to machine), and rows
    // as tall as their text, as the design's grid had them: ten machines show at the load size.
    Macchine_Grid->setFont(QFont(QStringLiteral("Arial"), 8));
    const int row_height = Macchine_Grid->fontMetrics().height() + 1;
    Macchine_Grid->verticalHeader()->setMinimumSectionSize(row_height);
    Macchine_Grid->verticalHeader()->setDefaultSectionSize(row_height);
    // The last column takes the room the others leave, and gives up what a vertical scroll bar takes,
    // so no sideways bar comes with it.
    Macchine_Grid->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    rows_ = sterilizers ? Sterilizer_Grid_Machines() : Washer_Grid_Machines();
    Macchine_Grid->setRowCount(static_cast<int>(rows_.size()));
    const QColor neutral = Bgr_Color(kGrid_Neutral);
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem();
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            item->setBackground(neutral);
            Macchine_Grid->setItem(row, c, item);
        }
        const int machine = rows_[static_cast<size_t>(row)];
        Macchine_Grid->item(row, 0)->setText(sterilizers ? Sterilizers[machine].Name : Washers[machine].Name);
        Update_Machine(static_cast<int16_t>(machine));
    }
}

int Overview_Grid::Row_Machine(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)] : 0;
}

int Overview_Grid::Machine_Row(int machine) const {
    for (size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row] == machine) return static_cast<int>(row);
    return -1;
}

void Overview_Grid::Update_Machine(int16_t machine) {
    const int row = Machine_Row(machine);
    if (row < 0) return;
    std::optional<Grid_Row_Paint> paint;
    if (family_ == Machine_Family::Sterilizers)
        paint = Sterilizer_Row_Paint(Sterilizers[machine]);
    else
        paint = Washer_Row_Paint(Washers[machine]);
    if (!paint) return;
    for (int c = 1; c < 5; ++c) {
        QTableWidgetItem* item = Macchine_Grid->item(row, c);
        if (!item) continue;
        if (paint->Text[static_cast<size_t>(c)] && item->text() != *paint->Text[static_cast<size_t>(c)])
            item->setText(*paint->Text[static_cast<size_t>(c)]);
        if (paint->Back_Color[static_cast<size_t>(c)]) {
            const QColor colour = Bgr_Color(*paint->Back_Color[static_cast<size_t>(c)]);
            if (item->background().color() != colour) item->setBackground(colour);
        }
    }
    Macchine_Grid->selectionModel()->setCurrentIndex(Macchine_Grid->model()->index(row, 4),
                                                     QItemSelectionModel::NoUpdate);
}

void Overview_Grid::Switch_All(bool enabled) {
    const bool sterilizers = family_ == Machine_Family::Sterilizers;
    if (sterilizers)
        Enable_All_Sterilizers(enabled);
    else
        Enable_All_Washers(enabled);
    const int count = std::clamp<int>(sterilizers ? Sterilizer_Count : Washer_Count, 0, kMax_Machines);
    for (int i = 1; i <= count; ++i) Update_Machine(static_cast<int16_t>(i));
    const QString live = sterilizers ? QStringLiteral("Sterilizzatore") : QStringLiteral("Lavatrice");
    for (QWidget* form : Loaded_Forms())
        if (form->objectName() == live)
            if (auto* view = dynamic_cast<Live_Machine_View*>(form)) view->Refresh_Data();
}

void Overview_Grid::Enable_All_Command_Click() { Switch_All(true); }
void Overview_Grid::Disable_All_Command_Click() { Switch_All(false); }

void Overview_Grid::Macchine_Grid_DblClick(int row) {
    const int machine = Row_Machine(row);
    if (machine == 0) return;
    Open_Live_Window(family_ == Machine_Family::Sterilizers ? u'S' : u'L', machine, true);
}
